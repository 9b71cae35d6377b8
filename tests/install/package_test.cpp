// The Debian package made by cpack from the build tree, unpacked into a
// temporary root with dpkg -x: its installed program runs, and its files lie
// where a Debian system's shells and man look for them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/process.h"
#include "support/run_binary.h"

namespace {

namespace fs = std::filesystem;

std::string findProgram(const std::string& name) {
  try {
    return platform::FindProgram(name);
  } catch (const std::system_error&) {
    return "";
  }
}

support::RunResult runTool(const std::string& program, const std::vector<std::string>& args,
                           const std::string& cwd = "") {
  support::RunOptions options;
  options.program = program;
  options.cwd = cwd;
  return support::Run(args, options);
}

// Made once for the suite: cpack reuses the built tree and installs it into a
// staging directory of its own; nothing is rebuilt.
class DebianPackage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (findProgram("dpkg-deb").empty() || findProgram("dpkg-shlibdeps").empty()) return;
    dir_ = new support::TempDir;
    const support::RunResult r = runTool(
        OXLEN_CPACK, {"--config", OXLEN_BUILD_DIR "/CPackConfig.cmake", "-B", dir_->Path() + "/out"}, dir_->Path());
    cpackLog_ = r.out + r.err;
    if (r.exit != 0) return;
    const std::string arch = runTool("dpkg", {"--print-architecture"}).out;
    deb_ = dir_->Path() + "/out/oxlen_" OXLEN_VERSION "_" + arch.substr(0, arch.find('\n')) + ".deb";
    root_ = dir_->Path() + "/root";
    unpackLog_ = runTool("dpkg", {"-x", deb_, root_}).err;
  }

  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }

  void SetUp() override {
    if (dir_ == nullptr) GTEST_SKIP() << "dpkg-deb or dpkg-shlibdeps (package dpkg-dev) is not installed";
    ASSERT_TRUE(fs::exists(deb_)) << deb_ << "\n" << cpackLog_;
    ASSERT_TRUE(fs::exists(root_ + "/usr/bin/oxlen")) << unpackLog_;
  }

  static support::TempDir* dir_;
  static std::string cpackLog_;
  static std::string unpackLog_;
  static std::string deb_;
  static std::string root_;
};

support::TempDir* DebianPackage::dir_ = nullptr;
std::string DebianPackage::cpackLog_;
std::string DebianPackage::unpackLog_;
std::string DebianPackage::deb_;
std::string DebianPackage::root_;

TEST_F(DebianPackage, InstalledProgramRunsAndTheControlFieldsNameItsRuntime) {
  support::RunOptions options;
  options.program = root_ + "/usr/bin/oxlen";
  const support::RunResult version = support::Run({"--version"}, options);
  EXPECT_EQ(version.exit, 0) << version.err;
  EXPECT_EQ(version.out, "oxlen version " OXLEN_VERSION "\n");

  const support::RunResult fields = runTool("dpkg-deb", {"-f", deb_, "Package", "Version"});
  EXPECT_EQ(fields.out, "Package: oxlen\nVersion: " OXLEN_VERSION "\n") << fields.err;
  const support::RunResult depends = runTool("dpkg-deb", {"-f", deb_, "Depends"});
  EXPECT_NE(depends.out.find("libcurl"), std::string::npos) << depends.out;
}

TEST_F(DebianPackage, FilesLieWhereDebiansShellsAndManLook) {
  for (const char* path : {"/usr/share/bash-completion/completions/oxlen", "/usr/share/zsh/vendor-completions/_oxlen",
                           "/usr/share/fish/vendor_completions.d/oxlen.fish", "/usr/share/man/man1/oxlen.1.gz"}) {
    EXPECT_TRUE(fs::is_regular_file(root_ + path)) << path;
  }
  EXPECT_FALSE(fs::exists(root_ + "/usr/share/zsh/site-functions"));

  // The system's zsh and fish search those directories without any set-up
  // (bash-completion's are the XDG data directories, /usr/share by default).
  const support::TempDir home;
  support::Env env = {{"HOME", home.Path()}, {"XDG_CONFIG_HOME", home.Path()}, {"XDG_DATA_DIRS", std::nullopt}};
  if (const std::string zsh = findProgram("zsh"); !zsh.empty()) {
    support::RunOptions options;
    options.program = zsh;
    options.env = env;
    const support::RunResult r = support::Run({"-fc", "print -l $fpath"}, options);
    EXPECT_NE(r.out.find("/usr/share/zsh/vendor-completions\n"), std::string::npos) << r.out;
  }
  if (const std::string fish = findProgram("fish"); !fish.empty()) {
    support::RunOptions options;
    options.program = fish;
    options.env = env;
    const support::RunResult r = support::Run({"-c", "string join \\n -- $fish_complete_path"}, options);
    EXPECT_NE(r.out.find("/usr/share/fish/vendor_completions.d\n"), std::string::npos) << r.out << r.err;
  }
}

}  // namespace
