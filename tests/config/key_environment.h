#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "support/run_binary.h"
#include "support/scoped_env.h"

// A stand-in for the keychain tool, placed first on PATH. Each call is
// recorded as args.N (one argument a line), stdin.N and, when the variable
// reached it, api-key.N holding OXLEN_API_KEY; one secret is kept as
// hex in secret.hex, as the real tool would keep it. A file fail-<first
// argument> makes that kind of call exit 1; a file find-output replaces what
// find-generic-password prints.
class FakeSecurity {
 public:
  explicit FakeSecurity(std::string directory) : directory_(std::move(directory)) {
    std::filesystem::create_directories(directory_);
    Write("security", script);
    ::chmod((directory_ + "/security").c_str(), 0755);
  }

  const std::string& Directory() const { return directory_; }

  struct Call {
    std::vector<std::string> Args;
    std::string StdinText;
    bool SawAPIKeyVariable = false;  // OXLEN_API_KEY was in its environment
  };

  std::vector<Call> Calls() const {
    std::vector<Call> calls;
    for (int n = 1; std::filesystem::exists(File("args." + std::to_string(n))); ++n) {
      Call call;
      std::string args = support::ReadFile(File("args." + std::to_string(n)));
      for (std::size_t at = 0, end; (end = args.find('\n', at)) != std::string::npos; at = end + 1) {
        call.Args.push_back(args.substr(at, end - at));
      }
      call.StdinText = support::ReadFile(File("stdin." + std::to_string(n)));
      call.SawAPIKeyVariable = std::filesystem::exists(File("api-key." + std::to_string(n)));
      calls.push_back(call);
    }
    return calls;
  }

  void FailOn(const std::string& firstArgument) const { Write("fail-" + firstArgument, ""); }
  void PrintOnFind(const std::string& text) const { Write("find-output", text); }
  void StoreHex(const std::string& hex) const { Write("secret.hex", hex); }
  bool HoldsSecret() const { return std::filesystem::exists(File("secret.hex")); }
  std::string StoredHex() const { return support::ReadFile(File("secret.hex")); }

 private:
  std::string File(const std::string& name) const { return directory_ + "/" + name; }
  void Write(const std::string& name, const std::string& content) const {
    std::ofstream(File(name), std::ios::binary) << content;
  }

  static constexpr const char* script = R"SH(#!/bin/sh
here=${0%/*}
n=1
while [ -e "$here/args.$n" ]; do n=$((n + 1)); done
printf '%s\n' "$@" > "$here/args.$n"
[ -n "${OXLEN_API_KEY+set}" ] && printf '%s' "$OXLEN_API_KEY" > "$here/api-key.$n"
cat > "$here/stdin.$n"
[ -e "$here/fail-$1" ] && exit 1
case "$1" in
  -i)
    line=$(cat "$here/stdin.$n")
    printf '%s' "${line##* -X }" > "$here/secret.hex"
    ;;
  find-generic-password)
    if [ -e "$here/find-output" ]; then cat "$here/find-output"; exit 0; fi
    [ -e "$here/secret.hex" ] || exit 44
    out=$(awk '{ d = "0123456789abcdef"
      for (i = 1; i < length($0); i += 2)
        printf "\\%03o", (index(d, substr($0, i, 1)) - 1) * 16 + index(d, substr($0, i + 1, 1)) - 1 }' "$here/secret.hex")
    printf "$out\n"
    ;;
  delete-generic-password)
    [ -e "$here/secret.hex" ] || exit 44
    rm "$here/secret.hex"
    ;;
esac
exit 0
)SH";

  std::string directory_;
};

// HOME in a temporary directory, no OXLEN_* variables, and the fake keychain
// tool first on PATH, so no test touches the developer's own key.
class KeyEnvironment : public ::testing::Test {
 protected:
  support::TempDir home_;
  support::TempDir tools_;
  FakeSecurity security_{tools_.Path() + "/bin"};
  ScopedEnv homeVariable_{"HOME", home_.Path()};
  ScopedEnv configDirVariable_{"OXLEN_CONFIG_DIR", std::nullopt};
  ScopedEnv apiKeyVariable_{"OXLEN_API_KEY", std::nullopt};
  ScopedEnv noKeychainVariable_{"OXLEN_NO_KEYCHAIN", std::nullopt};
  ScopedEnv pathVariable_{"PATH", security_.Directory() + ":" + platform::GetEnv("PATH")};

  std::string DefaultConfigPath() const { return home_.Path() + "/.config/oxlen/config.yml"; }
};

inline unsigned ModeOf(const std::string& path) {
  struct stat info{};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}
