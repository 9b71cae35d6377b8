#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/files.h"
#include "support/run_binary.h"

namespace {

TEST(CleanPath, ResolvesLexicallyWithBothSeparatorsAndKeepsTheVolume) {
  struct Case {
    std::string in, want;
  };
  const Case cases[] = {
      {"", "."},
      {"a/b\\", "a\\b"},
      {"a//b\\\\c", "a\\b\\c"},
      {"./a/./b/.", "a\\b"},
      {"a\\b\\..\\c", "a\\c"},
      {"a/../..", ".."},
      {"C:\\", "C:\\"},
      {"C:/Users/u/../v/", "C:\\Users\\v"},
      {"C:\\..\\a", "C:\\a"},
      {"C:a\\..", "C:."},
      {"\\\\host\\share\\x\\..\\y", "\\\\host\\share\\y"},
      {"/a/b", "\\a\\b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::CleanPath(c.in), c.want) << "in: " << c.in;
  }
}

TEST(JoinPath, UsesTheBackslash) {
  EXPECT_EQ(platform::JoinPath({"C:\\Users\\u", ".config", "oxlen", "config.yml"}),
            "C:\\Users\\u\\.config\\oxlen\\config.yml");
  EXPECT_EQ(platform::JoinPath({"C:\\x\\", "config.yml"}), "C:\\x\\config.yml");
  EXPECT_EQ(platform::JoinPath({"", ""}), "");
}

// Names beyond ASCII arrive in UTF-8 and reach the system intact.
TEST(Files, NonAsciiPathsRoundTrip) {
  support::TempDir dir;
  const std::string folder = platform::JoinPath({dir.path(), "Zoë 漢字", "sub"});
  platform::CreateDirectories(folder, 0700);
  const std::string path = platform::JoinPath({folder, "config.yml"});
  platform::WriteFileAtomic(path, "new\n", 0600);
  EXPECT_EQ(platform::ReadFile(path), "new\n");
  EXPECT_TRUE(std::filesystem::exists(std::u8string(path.begin(), path.end())));
  EXPECT_TRUE(platform::RemoveFileIfExists(path));
  EXPECT_FALSE(platform::RemoveFileIfExists(path));
}

TEST(WriteFileAtomic, ReplacesAnExistingFileAndLeavesNoTemporaryFile) {
  support::TempDir dir;
  const std::string path = dir.write("config.yml", "old: 1\nlonger old content\n");
  platform::WriteFileAtomic(path, "new\n", 0600);
  EXPECT_EQ(support::ReadFile(path), "new\n");
  std::size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_EQ(entry.path().filename(), "config.yml");
    ++entries;
  }
  EXPECT_EQ(entries, 1u);
}

TEST(WriteFileAtomic, RefusesAReadOnlyFile) {
  support::TempDir dir;
  const std::string path = dir.write("config.yml", "old\n", 0444);
  try {
    platform::WriteFileAtomic(path, "new\n", 0600);
    FAIL() << "no error";
  } catch (const std::system_error& error) {
    EXPECT_EQ(error.code(), std::errc::permission_denied);
    EXPECT_STREQ(error.what(), ("open " + path + ": permission denied").c_str());
  }
  EXPECT_EQ(support::ReadFile(path), "old\n");
}

}  // namespace
