// The packages are reproducible. The Debian package: scripts/package, run on
// a copy of the sources in another directory by a packer with another umask,
// packs the same bytes as this build tree does, and lists them in a
// SHA256SUMS that sha256sum accepts. The Windows zip: another clone, with
// libcurl built again in a cache of its own, packs the same bytes as this
// tree. Each builds the program once more, which takes minutes: their label,
// "reproducible", shows the cost in ctest's summary.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/environment.h"
#include "platform/process.h"
#include "support/run_binary.h"

namespace {

namespace fs = std::filesystem;

// Every time stamp of both packages must come from here, none from a clock
// or from the files' own times.
constexpr const char* sourceDateEpoch = "1700000000";

bool installed(const std::string& program) {
  try {
    platform::FindProgram(program);
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

// A whole build takes minutes: the tools may take as long as the test may.
constexpr std::chrono::seconds buildTimeLimit{1700};

support::RunResult runTool(const std::string& program, const std::vector<std::string>& args,
                           const std::string& cwd = "") {
  support::RunOptions options;
  options.TimeLimit = buildTimeLimit;
  options.Program = program;
  options.Cwd = cwd;
  options.Env["SOURCE_DATE_EPOCH"] = sourceDateEpoch;
  return support::Run(args, options);
}

// The sources without their history, build trees and packages; over what
// is there already.
void copySources(const fs::path& from, const fs::path& to) {
  fs::create_directories(to);
  for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
    const std::string name = entry.path().filename().string();
    if (name == ".git" || name == ".cache" || name == "dist" || name.starts_with("build") ||
        fs::exists(entry.path() / "CMakeCache.txt")) {
      continue;
    }
    fs::copy(entry.path(), to / name,
             fs::copy_options::recursive | fs::copy_options::copy_symlinks | fs::copy_options::overwrite_existing);
  }
}

// The end of a long log, where a failure shows.
std::string tail(const std::string& log) { return log.size() > 6000 ? log.substr(log.size() - 6000) : log; }

TEST(ReproduciblePackage, PackedAgainElsewhereItIsTheSameBytes) {
  if (std::string(OXLEN_BUILD_TYPE) != "RelWithDebInfo" || OXLEN_SANITIZED) {
    GTEST_SKIP() << "scripts/package packs the release build (RelWithDebInfo, no sanitizers); this tree is built "
                    "otherwise";
  }
  for (const char* tool : {"dpkg-deb", "dpkg-shlibdeps", "file", "sha256sum", "ninja"}) {
    if (!installed(tool)) GTEST_SKIP() << tool << " is not installed (scripts/build --test-tools installs it)";
  }
  const support::TempDir work;
  const std::string copy = work.Path() + "/another/copy-of-the-sources";
  const std::string out = work.Path() + "/packages";
  copySources(OXLEN_SOURCE_DIR, copy);

  // The copy's packages, built from scratch by the script under a looser umask.
  const support::RunResult packed =
      runTool("sh", {"-c", "umask 002 && exec \"$0\" \"$1\"", copy + "/scripts/package", out}, work.Path());
  ASSERT_EQ(packed.Exit, 0) << tail(packed.Err);
  const std::string sums = support::ReadFile(out + "/SHA256SUMS");
  const std::string debName = sums.substr(sums.find("  ") + 2, sums.find('\n') - sums.find("  ") - 2);
  ASSERT_TRUE(debName.starts_with("oxlen_" OXLEN_VERSION "_") && debName.ends_with(".deb")) << sums;

  // This tree's package, packed the way the script does.
  const support::RunResult here = runTool("sh",
                                          {"-c", "umask 022 && exec \"$0\" \"$@\"", OXLEN_CPACK, "--config",
                                           OXLEN_BUILD_DIR "/CPackConfig.cmake", "-B", work.Path() + "/here"},
                                          work.Path());
  ASSERT_EQ(here.Exit, 0) << here.Out << here.Err;
  const std::string ours = work.Path() + "/here/" + debName;
  const std::string theirs = out + "/" + debName;

  // Modes, owners and times of the members first, where a difference reads best.
  EXPECT_EQ(runTool("dpkg-deb", {"--contents", theirs}).Out, runTool("dpkg-deb", {"--contents", ours}).Out);
  EXPECT_EQ(runTool("dpkg-deb", {"--info", theirs}).Out, runTool("dpkg-deb", {"--info", ours}).Out);
  EXPECT_TRUE(support::ReadFile(theirs) == support::ReadFile(ours))
      << debName << " differs between this build tree and a copy packed elsewhere; "
      << "diffoscope shows where (scripts/package twice, from two clones)";

  const support::RunResult checked = runTool("sha256sum", {"-c", "SHA256SUMS"}, out);
  EXPECT_EQ(checked.Exit, 0) << checked.Out << checked.Err;
  EXPECT_EQ(checked.Out, debName + ": OK\n");
}

// The zip holds the stripped program, whose debug link carries a checksum of
// the debugging information left in the build tree: a path of either clone or
// of either cache anywhere in it changes the zip. Both zips take their time
// stamps from the same commit. The Windows lane gives this tree's zip
// (OXLEN_TEST_WINDOWS_ZIP, made by scripts/package --windows-only).
TEST(ReproducibleZip, BuiltInAnotherCloneWithLibcurlBuiltAgainItIsTheSameBytes) {
  const std::string ours = platform::GetEnv("OXLEN_TEST_WINDOWS_ZIP");
  if (ours.empty()) {
    GTEST_SKIP() << "the Windows lane (scripts/test-windows) runs it with this tree's zip in OXLEN_TEST_WINDOWS_ZIP";
  }
  const support::TempDir work;
  const std::string clone = work.Path() + "/another/clone";
  const std::string out = work.Path() + "/packages";
  support::RunOptions options;
  options.TimeLimit = buildTimeLimit;
  options.Program = "git";
  const support::RunResult cloned = support::Run({"clone", "-q", OXLEN_SOURCE_DIR, clone}, options);
  ASSERT_EQ(cloned.Exit, 0) << cloned.Err;
  // What is not committed yet, as this tree builds it.
  copySources(OXLEN_SOURCE_DIR, clone);

  // Every library built again into caches of the clone's own: libcurl from
  // its source package, in another work directory.
  options.Program = "sh";
  options.Cwd = clone;
  options.Env = {{"OXLEN_CURL_CACHE", work.Path() + "/cache/curl"},
                 {"OXLEN_WINDOWS_DEPS", work.Path() + "/cache/windows-deps"},
                 {"WINEPREFIX", clone + "/build-windows/wine"}};
  const support::RunResult packed = support::Run(
      {"-c", "scripts/build-windows oxlen oxlen_completions && scripts/package --windows-only \"$0\"", out}, options);
  // Wine's server for the clone's prefix is gone before the directory is.
  support::Run({"-c", "wineserver -w"}, options);
  ASSERT_EQ(packed.Exit, 0) << tail(packed.Err);
  const std::string theirs = out + "/" + fs::path(ours).filename().string();
  ASSERT_TRUE(fs::exists(theirs)) << packed.Out;
  EXPECT_TRUE(support::ReadFile(theirs) == support::ReadFile(ours))
      << theirs << " differs from " << ours << "; diffoscope shows where";
}

}  // namespace
