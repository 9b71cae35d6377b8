#include "platform/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/expect_throw.h"
#include "support/run_binary.h"

namespace {

TEST(ReadFile, ReturnsExactBytes) {
  support::TempDir dir;
  // The explicit length, 6 + 1 + 6 + 1 + 1 = 15, keeps the embedded NUL and what follows; without
  // it the string would stop after the first line break.
  std::string content("line\r\n\0binary\xff\n", 15);
  std::string path = dir.Write("f", content);
  EXPECT_EQ(platform::ReadFile(path), content);
  EXPECT_EQ(platform::ReadFile(dir.Write("empty", "")), "");
}

TEST(ReadFile, TellsMissingFromOtherFailures) {
  support::TempDir dir;
  const std::string missing = dir.Path() + "/missing";
  support::ExpectThrowWithMessage<std::system_error>(
      [&] { platform::ReadFile(missing); }, "open " + missing + ": no such file or directory",
      [&](const std::system_error& error) { EXPECT_TRUE(platform::IsNotFound(error)); });
  support::ExpectThrow<std::system_error>(
      [&] { platform::ReadFile(dir.Path() + "/missing-dir/file"); },
      [](const std::system_error& error) { EXPECT_TRUE(platform::IsNotFound(error)); });
  support::ExpectThrowWithMessage<std::system_error>([&] { platform::ReadFile(dir.Path()); },
                                                     "read " + dir.Path() + ": is a directory",
                                                     [&](const std::system_error& error) {
                                                       EXPECT_FALSE(platform::IsNotFound(error));
                                                       EXPECT_EQ(error.code(), std::errc::is_a_directory);
                                                     });
}

TEST(CreateDirectories, FailsWhenAFileIsInTheWay) {
  support::TempDir dir;
  std::string file = dir.Write("file", "x");
  support::ExpectThrow<std::system_error>(
      [&] { platform::CreateDirectories(file + "/sub", 0700); },
      [](const std::system_error& error) { EXPECT_EQ(error.code(), std::errc::not_a_directory); });
}

TEST(WriteFileAtomic, FailsWithoutTouchingAnythingWhenTheDirectoryIsMissingOrTheTargetIsADirectory) {
  support::TempDir dir;
  // The texts name the temporary file, whose name is random.
  support::ExpectThrow<std::system_error>(
      [&] { platform::WriteFileAtomic(dir.Path() + "/missing/config.yml", "x", 0600); },
      [](const std::system_error& error) { EXPECT_TRUE(platform::IsNotFound(error)); });
  std::filesystem::create_directory(dir.Path() + "/config.yml");
  support::ExpectThrow<std::system_error>(
      [&] { platform::WriteFileAtomic(dir.Path() + "/config.yml", "x", 0600); },
      [](const std::system_error& error) {
        // Refused as what it is not: a regular file, in the same words on every system.
        EXPECT_EQ(error.code(), std::errc::invalid_argument) << error.what();
        EXPECT_TRUE(std::string_view(error.what()).ends_with("config.yml: not a regular file")) << error.what();
      });
  EXPECT_EQ(support::EntriesOf(dir.Path()), std::vector<std::string>{"config.yml"});
}

TEST(RemoveRegularFile, ReportsWhetherThereWasAFile) {
  support::TempDir dir;
  std::string path = dir.Write("config.yml", "x");
  EXPECT_TRUE(platform::RemoveRegularFile(path));
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_FALSE(platform::RemoveRegularFile(path));
  EXPECT_FALSE(platform::RemoveRegularFile(platform::JoinPath({dir.Path(), "missing-dir", "config.yml"})));
}

// A directory is refused like anything else that is not a regular file, in
// the same words on every system, and stays with what it holds.
TEST(RemoveRegularFile, RefusesADirectoryAndLeavesIt) {
  support::TempDir dir;
  const std::string path = platform::JoinPath({dir.Path(), "config.yml"});
  dir.Write("config.yml/inside", "x");
  support::ExpectThrowWithMessage<std::system_error>(
      [&] { platform::RemoveRegularFile(path); }, "remove " + path + ": not a regular file",
      [&](const std::system_error& error) { EXPECT_EQ(error.code(), std::errc::invalid_argument) << error.what(); });
  EXPECT_EQ(support::EntriesOf(path), std::vector<std::string>{"inside"});
}

}  // namespace
