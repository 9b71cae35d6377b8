#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "support/run_binary.h"

namespace {

unsigned modeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

std::vector<std::string> entriesOf(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Sets the umask for one test; new directories' modes depend on it.
class ScopedUmask {
public:
  explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(previous_); }

private:
  mode_t previous_;
};

TEST(CleanPath, ResolvesLexically) {
  struct Case {
    std::string in, want;
  };
  const Case cases[] = {
      {"", "."},
      {"/", "/"},
      {"//", "/"},
      {"a/b/", "a/b"},
      {"a//b///c", "a/b/c"},
      {"./a/./b/.", "a/b"},
      {"a/b/../c", "a/c"},
      {"a/../..", ".."},
      {"../../a/../b", "../../b"},
      {"/../a", "/a"},
      {"/a/b/../../..", "/"},
      {"a/..", "."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::CleanPath(c.in), c.want) << "in: " << c.in;
  }
}

TEST(JoinPath, SkipsEmptyElementsAndCleans) {
  EXPECT_EQ(platform::JoinPath({"/tmp/x/", "config.yml"}), "/tmp/x/config.yml");
  EXPECT_EQ(platform::JoinPath({"/home/u", ".config", "oxlen", "config.yml"}), "/home/u/.config/oxlen/config.yml");
  EXPECT_EQ(platform::JoinPath({"rel/./dir/..", "config.yml"}), "rel/config.yml");
  EXPECT_EQ(platform::JoinPath({"", "a", "", "b"}), "a/b");
  EXPECT_EQ(platform::JoinPath({"", ""}), "");
}

TEST(CreateDirectories, CreatesMissingLevelsWithModeAndLeavesExistingOnes) {
  ScopedUmask umask(022);
  support::TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const std::string deep = dir.path() + "/a/b/c";
  platform::CreateDirectories(deep + "/", 0700);
  EXPECT_EQ(modeOf(dir.path()), 0755u);
  EXPECT_EQ(modeOf(dir.path() + "/a"), 0700u);
  EXPECT_EQ(modeOf(dir.path() + "/a/b"), 0700u);
  EXPECT_EQ(modeOf(deep), 0700u);
  // Again: nothing to do, no error.
  ASSERT_EQ(::chmod(deep.c_str(), 0750), 0);
  platform::CreateDirectories(deep, 0700);
  EXPECT_EQ(modeOf(deep), 0750u);
}

TEST(WriteFileAtomic, NewFileGetsGivenModeAndExactBytes) {
  support::TempDir dir;
  const std::string path = dir.path() + "/config.yml";
  platform::WriteFileAtomic(path, "api_key: \"k\"\n", 0600);
  EXPECT_EQ(support::ReadFile(path), "api_key: \"k\"\n");
  EXPECT_EQ(modeOf(path), 0600u);
  EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"config.yml"});
}

TEST(WriteFileAtomic, ExistingFileKeepsItsModeAndLosesItsOldContent) {
  support::TempDir dir;
  const std::string path = dir.write("config.yml", "old: 1\nlonger old content\n", 0644);
  platform::WriteFileAtomic(path, "new\n", 0600);
  EXPECT_EQ(support::ReadFile(path), "new\n");
  EXPECT_EQ(modeOf(path), 0644u);
  EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"config.yml"});
}

TEST(WriteFileAtomic, WritesThroughSymbolicLinks) {
  support::TempDir dir;
  const std::string target = dir.write("real/config.yml", "old\n", 0640);
  const std::string link = dir.path() + "/config.yml";
  ASSERT_EQ(::symlink("real/config.yml", link.c_str()), 0);
  platform::WriteFileAtomic(link, "new\n", 0600);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(support::ReadFile(target), "new\n");
  EXPECT_EQ(modeOf(target), 0640u);
}

// A write that runs out of room half way (here the file size limit stands in
// for a full disk) leaves the old file whole and no temporary file behind.
TEST(WriteFileAtomic, FailedWriteLeavesOldFileWhole) {
  support::TempDir dir;
  const std::string path = dir.write("config.yml", "api_key: \"old\"\n", 0600);
  struct sigaction ignore {}, previousAction {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &previousAction), 0);
  rlimit previousLimit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previousLimit), 0);
  rlimit small = previousLimit;
  small.rlim_cur = 8;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  bool failed = false;
  try {
    platform::WriteFileAtomic(path, std::string(100, 'x'), 0600);
  } catch (const std::system_error& error) {
    failed = true;
    EXPECT_EQ(error.code(), std::errc::file_too_large);
  }
  ::setrlimit(RLIMIT_FSIZE, &previousLimit);
  ::sigaction(SIGXFSZ, &previousAction, nullptr);
  EXPECT_TRUE(failed);
  EXPECT_EQ(support::ReadFile(path), "api_key: \"old\"\n");
  EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"config.yml"});
}

}  // namespace
