#include "config/config.h"
#include "config/key_store.h"
#include "config/keychain.h"
#include "config/system_keychain.h"
#include "platform/process.h"
#include "text/bytes.h"
#include "text/trimming.h"

namespace config {

namespace {

constexpr const char* securityTool = "security";

// The tool's interactive mode reads lines shorter than this, line feed included.
constexpr std::size_t interactiveLineLimit = 4096;

std::string lowerCaseHex(const std::string& bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (unsigned char byte : text::BytesOf(bytes)) {
    hex += digits[byte >> 4];
    hex += digits[byte & 0x0F];
  }
  return hex;
}

platform::ProcessResult runSecurity(std::vector<std::string> args, std::string input, platform::ChildOutput output,
                                    const platform::Clock& clock) {
  const platform::Deadline limit(KeychainToolLimit, clock);
  platform::ProcessLaunch launch;
  launch.Program = securityTool;
  launch.Args = std::move(args);
  launch.Stdin = std::move(input);
  launch.Stdout = output;
  launch.Stderr = output;
  // A key in the environment is no business of the tool, nor of what it starts.
  launch.EnvChanges[std::string(APIKeyVariable)] = std::nullopt;
  launch.Limit = &limit;
  return platform::RunProcess(launch);
}

void requireSuccess(const platform::ProcessResult& result, const std::string& operation) {
  if (!result.Succeeded()) {
    throw KeyStoreError(std::string(securityTool) + " " + operation + ": " + result.StatusText());
  }
}

}  // namespace

bool ShouldUseKeychain(const platform::Environment& environment) {
  if (environment.Get("OXLEN_NO_KEYCHAIN") == "1") {
    return false;
  }
  if (!environment.Get("OXLEN_CONFIG_DIR").empty()) {
    return false;
  }
  return SystemHasKeychain();
}

void SaveKeychain(const std::string& key, const platform::Clock& clock) {
  // The key goes in as hex on standard input: an argument would show it to
  // every local user in the process list, and hex needs no quoting.
  std::string command = "add-generic-password -U -a \"api_key\" -s \"oxlen-cli\" -X " + lowerCaseHex(key) + "\n";
  if (command.size() >= interactiveLineLimit) {
    throw KeyStoreError("api key is too long for the keychain");
  }
  platform::ProcessResult result = runSecurity({"-i"}, std::move(command), platform::ChildOutput::Discard, clock);
  requireSuccess(result, "add-generic-password");
  // The interactive mode may end well even when the command in it failed;
  // only a read-back shows that the keychain now holds this very key.
  if (LoadKeychain(clock) != key) {
    // Whatever the keychain holds now is not the key; it would otherwise be
    // read before the file that takes the key instead.
    Attempt([&] { ClearKeychain(clock); });
    throw KeyStoreError("security add-generic-password: the keychain does not return the saved key");
  }
}

std::string LoadKeychain(const platform::Clock& clock) {
  platform::ProcessResult result = runSecurity({"find-generic-password", "-a", "api_key", "-s", "oxlen-cli", "-w"},
                                               std::string(), platform::ChildOutput::Capture, clock);
  requireSuccess(result, "find-generic-password");
  return std::string(text::TrimUnicodeSpace(result.Stdout));
}

void ClearKeychain(const platform::Clock& clock) {
  platform::ProcessResult result = runSecurity({"delete-generic-password", "-a", "api_key", "-s", "oxlen-cli"},
                                               std::string(), platform::ChildOutput::Discard, clock);
  requireSuccess(result, "delete-generic-password");
}

}  // namespace config
