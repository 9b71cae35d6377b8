// The Debian package made by cpack from the build tree, unpacked into a
// temporary root with dpkg -x: its installed program runs, and its files lie
// where a Debian system's shells and man look for them.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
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

// The packages' time stamps come from here: the manual page and the
// changelog are dated by it, never by the packing machine's clock.
constexpr const char* sourceDateEpoch = "1700000000";  // 2023-11-14 22:13:20 UTC

support::RunResult runTool(const std::string& program, const std::vector<std::string>& args,
                           const std::string& cwd = "", const support::Env& env = {}) {
  support::RunOptions options;
  options.Program = program;
  options.Cwd = cwd;
  options.Env = env;
  return support::Run(args, options);
}

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

std::string lastLine(const std::string& text) {
  const std::string trimmed = text.substr(0, text.find_last_not_of('\n') + 1);
  return trimmed.substr(trimmed.find_last_of('\n') + 1);
}

// Made once for the suite: cpack reuses the built tree and installs it into a
// staging directory of its own; nothing is rebuilt.
class DebianPackage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (findProgram("dpkg-deb").empty() || findProgram("dpkg-shlibdeps").empty()) return;
    dir_ = new support::TempDir;
    const support::RunResult r =
        runTool(OXLEN_CPACK, {"--config", OXLEN_BUILD_DIR "/CPackConfig.cmake", "-B", dir_->Path() + "/out"},
                dir_->Path(), {{"SOURCE_DATE_EPOCH", sourceDateEpoch}});
    cpackLog_ = r.Out + r.Err;
    if (r.Exit != 0) return;
    const std::string arch = runTool("dpkg", {"--print-architecture"}).Out;
    deb_ = dir_->Path() + "/out/oxlen_" OXLEN_VERSION "_" + arch.substr(0, arch.find('\n')) + ".deb";
    root_ = dir_->Path() + "/root";
    unpackLog_ = runTool("dpkg", {"-x", deb_, root_}).Err;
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
  options.Program = root_ + "/usr/bin/oxlen";
  const support::RunResult version = support::Run({"--version"}, options);
  EXPECT_EQ(version.Exit, 0) << version.Err;
  EXPECT_EQ(version.Out, "oxlen version " OXLEN_VERSION "\n");

  const support::RunResult fields = runTool("dpkg-deb", {"-f", deb_, "Package", "Version"});
  EXPECT_EQ(fields.Out, "Package: oxlen\nVersion: " OXLEN_VERSION "\n") << fields.Err;
  // libcurl from the release whose options the program sets, under either of
  // its package names (Debian 13 renamed it), beside what the libraries need.
  const support::RunResult depends = runTool("dpkg-deb", {"-f", deb_, "Depends"});
  EXPECT_NE(depends.Out.find("libcurl4 (>= 7.85) | libcurl4t64 (>= 7.85)"), std::string::npos) << depends.Out;
  EXPECT_EQ(depends.Out.find("7.16"), std::string::npos) << depends.Out;
  for (const char* library : {"libc6 (>= ", "libstdc++6 (>= "}) {
    EXPECT_NE(depends.Out.find(library), std::string::npos) << depends.Out;
  }
}

// The release program's relocations are read-only and bound at start-up.
TEST_F(DebianPackage, ReleaseProgramIsHardened) {
  if (!OXLEN_HARDENED) GTEST_SKIP() << "a sanitized or debug build is not hardened";
  const std::string readelf = findProgram("readelf");
  if (readelf.empty()) GTEST_SKIP() << "readelf (binutils) is not installed";
  const std::string program = root_ + "/usr/bin/oxlen";
  EXPECT_NE(runTool(readelf, {"-W", "-l", program}).Out.find("GNU_RELRO"), std::string::npos);
  EXPECT_NE(runTool(readelf, {"-W", "-d", program}).Out.find("BIND_NOW"), std::string::npos);
}

// Debian's checker of packages finds no error and no warning: a copyright
// file, a changelog, a described package with a real maintainer address.
TEST_F(DebianPackage, LintianFindsNoErrorOrWarning) {
  const std::string lintian = findProgram("lintian");
  if (lintian.empty()) GTEST_SKIP() << "lintian is not installed (scripts/build --test-tools installs it)";
  const support::TempDir scratch;
  const support::RunResult r = runTool(lintian, {"--fail-on", "error,warning", deb_}, scratch.Path(),
                                       {{"TMPDIR", scratch.Path()}, {"HOME", scratch.Path()}});
  EXPECT_EQ(r.Exit, 0) << r.Out << r.Err;
  std::istringstream lines(r.Out);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_FALSE(line.starts_with("E: ") || line.starts_with("W: ")) << line;
  }
}

// The manual page and the changelog carry the release's date, and the
// copyright file the licence of the sources.
TEST_F(DebianPackage, DocumentsAreDatedByTheReleaseAndCarryTheLicence) {
  const std::string page = runTool("gzip", {"-dc", root_ + "/usr/share/man/man1/oxlen.1.gz"}).Out;
  EXPECT_EQ(firstLine(page), R"(.TH OXLEN 1 "2023-11-14" "oxlen )" OXLEN_VERSION R"(" "User Commands")");
  const std::string changelog = runTool("gzip", {"-dc", root_ + "/usr/share/doc/oxlen/changelog.gz"}).Out;
  EXPECT_EQ(firstLine(changelog), "oxlen (" OXLEN_VERSION ") unstable; urgency=medium");
  EXPECT_TRUE(lastLine(changelog).ends_with(">  Tue, 14 Nov 2023 22:13:20 +0000")) << changelog;

  const std::string copyright = support::ReadFile(root_ + "/usr/share/doc/oxlen/copyright");
  const std::string licence = support::ReadFile(OXLEN_SOURCE_DIR "/LICENSE");
  const std::string holders = firstLine(licence.substr(licence.find("Copyright (c) ") + 14));
  EXPECT_NE(copyright.find("\nFiles: *\nCopyright: " + holders + "\nLicense: Expat\n"), std::string::npos) << copyright;
  // Each line of the terms, as the format indents it.
  std::istringstream terms(licence.substr(licence.find("Permission is hereby granted")));
  for (std::string line; std::getline(terms, line);) {
    EXPECT_NE(copyright.find("\n " + (line.empty() ? std::string(".") : line) + "\n"), std::string::npos) << line;
  }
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
    options.Program = zsh;
    options.Env = env;
    const support::RunResult r = support::Run({"-fc", "print -l $fpath"}, options);
    EXPECT_NE(r.Out.find("/usr/share/zsh/vendor-completions\n"), std::string::npos) << r.Out;
  }
  if (const std::string fish = findProgram("fish"); !fish.empty()) {
    support::RunOptions options;
    options.Program = fish;
    options.Env = env;
    const support::RunResult r = support::Run({"-c", "string join \\n -- $fish_complete_path"}, options);
    EXPECT_NE(r.Out.find("/usr/share/fish/vendor_completions.d\n"), std::string::npos) << r.Out << r.Err;
  }
}

}  // namespace
