#include <windows.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <initializer_list>
#include <random>
#include <string>

#include "platform/files.h"
#include "platform/handle_windows.h"
#include "platform/stop_request_hold_windows.h"
#include "platform/wide_text_windows.h"
#include "support/expect_throw.h"
#include "support/run_binary.h"

namespace {

TEST(CleanPath, ResolvesLexicallyWithBothSeparatorsAndKeepsTheVolume) {
  struct Case {
    std::string In, Want;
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
    EXPECT_EQ(platform::CleanPath(c.In), c.Want) << "in: " << c.In;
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
  const std::string folder = platform::JoinPath({dir.Path(), "Zoë 漢字", "sub"});
  platform::CreateDirectories(folder, 0700);
  const std::string path = platform::JoinPath({folder, "config.yml"});
  platform::WriteFileAtomic(path, "new\n", 0600);
  EXPECT_EQ(platform::ReadFile(path), "new\n");
  EXPECT_TRUE(std::filesystem::exists(std::u8string(path.begin(), path.end())));
  EXPECT_TRUE(platform::RemoveRegularFile(path));
  EXPECT_FALSE(platform::RemoveRegularFile(path));
}

TEST(WriteFileAtomic, ReplacesAnExistingFileAndLeavesNoTemporaryFile) {
  support::TempDir dir;
  const std::string path = dir.Write("config.yml", "old: 1\nlonger old content\n");
  platform::WriteFileAtomic(path, "new\n", 0600);
  EXPECT_EQ(support::ReadFile(path), "new\n");
  std::size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    EXPECT_EQ(entry.path().filename(), "config.yml");
    ++entries;
  }
  EXPECT_EQ(entries, 1u);
}

TEST(WriteFileAtomic, RefusesAReadOnlyFile) {
  support::TempDir dir;
  const std::string path = dir.Write("config.yml", "old\n", 0444);
  support::ExpectThrowWithMessage<std::system_error>(
      [&] { platform::WriteFileAtomic(path, "new\n", 0600); }, "open " + path + ": permission denied",
      [&](const std::system_error& error) { EXPECT_EQ(error.code(), std::errc::permission_denied); });
  EXPECT_EQ(support::ReadFile(path), "old\n");
}

// Only a regular file, or nothing, is replaced: a directory or a pipe at the
// path is refused as on other systems, and nothing is changed.
TEST(WriteFileAtomic, RefusesWhatIsNotARegularFile) {
  support::TempDir dir;
  const std::string directory = platform::JoinPath({dir.Path(), "config.yml"});
  // Through the wide form: a path made from a narrow string would read it in the code page.
  std::filesystem::create_directories(std::filesystem::path(platform::Widen(directory + "\\inside")));
  const std::string pipe = "\\\\.\\pipe\\oxlen-test-" + std::to_string(std::random_device()());
  // The server end of a named pipe of the test's own.
  const platform::KernelHandle server(CreateNamedPipeW(platform::Widen(pipe).c_str(), PIPE_ACCESS_DUPLEX,
                                                       PIPE_TYPE_BYTE, PIPE_UNLIMITED_INSTANCES, 512, 512, 0, nullptr));
  ASSERT_TRUE(server.Valid()) << GetLastError();

  for (const std::string& path : {directory, pipe}) {
    SCOPED_TRACE(path);
    support::ExpectThrowWithMessage<std::system_error>(
        [&] { platform::WriteFileAtomic(path, "api_key: \"k\"\n", 0600); }, "write " + path + ": not a regular file",
        [&](const std::system_error& error) { EXPECT_EQ(error.code(), std::errc::invalid_argument); });
  }
  EXPECT_EQ(support::EntriesOf(dir.Path()), std::vector<std::string>{"config.yml"});
  EXPECT_EQ(support::EntriesOf(directory), std::vector<std::string>{"inside"});
}

// Through a symbolic link the key goes where it is stored: the file at the
// link's end, then the link; a link that leads nowhere goes; a link to a
// directory is refused and both stay.
TEST(RemoveRegularFile, ThroughALinkRemovesTheFileAtItsEndThenTheLink) {
  support::TempDir dir;
  const std::string link = platform::JoinPath({dir.Path(), "config.yml"});
  const std::string stored = dir.Write("dotfiles/oxlen.yml", "api_key: \"k\"\n");
  // Made, and there: Wine reports success without making one.
  auto makeLink = [&](const std::string& target, DWORD flags) {
    const std::wstring name = platform::Widen(link);
    if (!CreateSymbolicLinkW(name.c_str(), platform::Widen(target).c_str(),
                             flags | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
      return false;
    }
    const DWORD attributes = GetFileAttributesW(name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  };
  if (!makeLink(stored, 0)) {
    GTEST_SKIP() << "no symbolic links here: Windows makes them in developer mode or with the right to, Wine not at "
                    "all; check by hand on Windows";
  }
  EXPECT_TRUE(platform::RemoveRegularFile(link));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(platform::Widen(stored))));
  EXPECT_FALSE(std::filesystem::is_symlink(std::filesystem::path(platform::Widen(link))));

  ASSERT_TRUE(makeLink(stored, 0));  // its target is gone now
  EXPECT_TRUE(platform::RemoveRegularFile(link));
  EXPECT_EQ(support::EntriesOf(dir.Path()), std::vector<std::string>{"dotfiles"});

  const std::string directory = platform::JoinPath({dir.Path(), "dotfiles"});
  ASSERT_TRUE(makeLink(directory, SYMBOLIC_LINK_FLAG_DIRECTORY));
  support::ExpectThrowWithMessage<std::system_error>([&] { platform::RemoveRegularFile(link); },
                                                     "remove " + link + ": not a regular file");
  EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::path(platform::Widen(link))));
  EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(platform::Widen(directory))));
}

// A pipe or a device at the path is refused before anything is read: a read
// from a pipe waits for as long as its server holds the connection.
TEST(ReadFile, RefusesAPipeOrADeviceWithoutReadingIt) {
  using namespace std::chrono_literals;
  const std::string pipe = "\\\\.\\pipe\\oxlen-test-" + std::to_string(std::random_device()());
  // The server end of a named pipe of the test's own, which never writes.
  const platform::KernelHandle server(
      CreateNamedPipeW(platform::Widen(pipe).c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 512, 512, 0, nullptr));
  ASSERT_TRUE(server.Valid()) << GetLastError();

  for (const std::string& path : {pipe, std::string("NUL")}) {
    SCOPED_TRACE(path);
    std::future<std::string> outcome = std::async(std::launch::async, [&path] {
      try {
        return "read " + std::to_string(platform::ReadFile(path).size()) + " bytes";
      } catch (const std::system_error& error) {
        return std::string(error.what());
      }
    });
    // A read that waits fails the test rather than hanging it: the server
    // drops the connection after a while, which ends the read.
    if (outcome.wait_for(30s) == std::future_status::timeout) DisconnectNamedPipe(server.Get());
    EXPECT_EQ(outcome.get(), "read " + path + ": not a regular file");
  }
}

// Console stop requests: Wine cannot send a console event to a test program,
// so the handler is called the way the system calls it, on a thread of its own.
TEST(StopRequestHold, AConsoleStopWaitsForTheHoldThenEndsTheProcess) {
  using namespace std::chrono_literals;
  for (DWORD event :
       std::initializer_list<DWORD>{CTRL_C_EVENT, CTRL_BREAK_EVENT, CTRL_CLOSE_EVENT, CTRL_SHUTDOWN_EVENT}) {
    SCOPED_TRACE(event);
    // No hold: the default handling (ending the process) follows at once.
    EXPECT_EQ(platform::HoldingConsoleHandler(event), FALSE);

    std::future<BOOL> handled;
    {
      platform::StopRequestHold outer;
      {
        platform::StopRequestHold inner;
        handled = std::async(std::launch::async, platform::HoldingConsoleHandler, event);
        EXPECT_EQ(handled.wait_for(200ms), std::future_status::timeout);
      }
      EXPECT_EQ(handled.wait_for(200ms), std::future_status::timeout);  // one hold is still there
    }
    ASSERT_EQ(handled.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(handled.get(), FALSE);
  }
}

// Once a replace is over, a stop request ends the process at once again.
TEST(StopRequestHold, AReplaceLeavesNoHoldBehind) {
  support::TempDir dir;
  const std::string path = platform::JoinPath({dir.Path(), "config.yml"});
  platform::WriteFileAtomic(path, "api_key: \"k\"\n", 0600);
  std::future<BOOL> handled = std::async(std::launch::async, platform::HoldingConsoleHandler, CTRL_C_EVENT);
  ASSERT_EQ(handled.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(handled.get(), FALSE);
}

}  // namespace
