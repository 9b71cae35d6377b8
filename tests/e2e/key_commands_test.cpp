// key set, key status and key clear through the built program: the lines and
// documents they print, their exit codes, and the saved file's bytes and modes.
// Each test has its own HOME and config directory.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "support/command_line.h"
#include "support/run_binary.h"

namespace {

const std::string savedLine = "Oxlen API key saved\n";
const std::string clearedLine = "Saved Oxlen API key cleared\n";

unsigned modeOf(const std::string& path) {
  struct stat info{};
  if (::stat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

std::string statusDocument(const std::string& source, const std::string& status) {
  return "{\n  \"ok\": true,\n  \"source\": \"" + source + "\",\n  \"status\": \"" + status + "\"\n}\n";
}

std::string fileErrorEnvelope(const std::string& jsonCause) {
  return R"({"ok":false,"error":{"type":"file_io","subtype":"local_file","message":"file error: )" + jsonCause +
         R"(","hint":"check the path and file permissions"}})"
         "\n";
}

// A path as the program shows it inside a JSON string: the Windows build
// writes backslashes, which JSON doubles.
std::string shown(const std::string& path) {
  if (!support::UnderRunner()) return path;
  std::string out;
  for (char c : path) out += c == '/' ? std::string("\\\\") : std::string(1, c);
  return out;
}

// A home directory of the test's own and a config directory below another
// temporary directory, not created yet.
class KeyCommands : public ::testing::Test {
 protected:
  support::TempDir home_;
  support::TempDir scratch_;
  std::string configDir_ = scratch_.Path() + "/nested/oxlen";
  std::string configFile_ = configDir_ + "/config.yml";

  support::Env withConfigDir(support::Env env = {}) const {
    env["HOME"] = home_.Path();
    env["OXLEN_CONFIG_DIR"] = configDir_;
    return env;
  }
};

TEST_F(KeyCommands, SetWritesOneQuotedLineUnderHomeWithPrivateModes) {
  if (support::UnderRunner() && !support::UnderLauncher()) GTEST_SKIP() << support::homeNotRedirected;
  const std::string key = R"(sk-a"b\c d)";
  const support::RunResult r = support::Run({"key", "set", key}, {{"HOME", home_.Path()}});
  EXPECT_EQ(r.Exit, 0);
  EXPECT_EQ(r.Out, "");
  EXPECT_EQ(r.Err, savedLine);

  const std::string file = home_.Path() + "/.config/oxlen/config.yml";
  EXPECT_EQ(support::ReadFile(file), "api_key: \"sk-a\\\"b\\\\c d\"\n");
  if (!support::UnderRunner()) {  // Windows files have no modes
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(modeOf(home_.Path() + "/.config/oxlen"), 0700u);
    EXPECT_EQ(modeOf(home_.Path() + "/.config"), 0700u);
  }

  const support::RunResult status = support::Run({"key", "status"}, {{"HOME", home_.Path()}});
  EXPECT_EQ(status.Exit, 0);
  EXPECT_EQ(status.Out, statusDocument("saved", "configured"));
  EXPECT_EQ(status.Err, "");
}

TEST_F(KeyCommands, SetCreatesTheConfigDirectoryAndNeverShowsTheKey) {
  // --dry-run changes nothing for the key commands; "--" lets a key start with a hyphen.
  const support::RunResult r = support::Run({"--dry-run", "key", "set", "--", "-secret-value"}, withConfigDir());
  EXPECT_EQ(r.Exit, 0);
  EXPECT_EQ(r.Out, "");
  EXPECT_EQ(r.Err, savedLine);
  EXPECT_EQ(support::ReadFile(configFile_), "api_key: \"-secret-value\"\n");
  // Windows files have no modes, and Wine itself makes folders below HOME.
  if (!support::UnderRunner()) {
    EXPECT_EQ(modeOf(configFile_), 0600u);
    EXPECT_EQ(modeOf(configDir_), 0700u);
    EXPECT_EQ(modeOf(scratch_.Path() + "/nested"), 0700u);
    EXPECT_FALSE(std::filesystem::exists(home_.Path() + "/.config"));
  }
}

// "key set -" takes the key from the first line of standard input, so that
// it stays out of the argument vector and the shell's history.
TEST_F(KeyCommands, SetDashReadsOneLineOfStandardInput) {
  struct Case {
    std::string Input;
    std::string Saved;  // empty: refused as the empty key
  };
  const std::vector<Case> cases = {
      {"sk-from-input\n", "sk-from-input"},
      {"sk-crlf-line\r\n", "sk-crlf-line"},
      {"sk-no-line-feed", "sk-no-line-feed"},
      {"sk-first\nsk-second\n", "sk-first"},
      {" sk-blanks kept \n", " sk-blanks kept "},
      // Only the carriage return before the line feed goes.
      {"sk-cr\r\r\n", "sk-cr\r"},
      {"\n", ""},
      {"\r\n", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Input));
    std::filesystem::remove_all(configDir_);
    support::RunOptions options;
    options.Env = withConfigDir();
    options.StdinData = c.Input;
    const support::RunResult r = support::Run({"key", "set", "-"}, options);
    EXPECT_EQ(r.Out, "");
    if (c.Saved.empty()) {
      EXPECT_EQ(r.Exit, 8);
      EXPECT_EQ(r.Err, fileErrorEnvelope("api key is empty"));
      EXPECT_FALSE(std::filesystem::exists(configFile_));
      continue;
    }
    if (c.Saved.find('\r') != std::string::npos) {
      EXPECT_EQ(r.Exit, 8);
      EXPECT_EQ(r.Err, fileErrorEnvelope("api key contains a line break and cannot be saved to the config file"));
      continue;
    }
    EXPECT_EQ(r.Exit, 0) << r.Err;
    EXPECT_EQ(r.Err, savedLine);
    EXPECT_EQ(support::ReadFile(configFile_), "api_key: \"" + c.Saved + "\"\n");
  }

  // The key read is hidden at once: here a path the error names holds it.
  const std::string key = "sk-read-from-input";
  const std::string blocked = scratch_.Path() + "/" + key;
  ASSERT_EQ(support::ReadFile(scratch_.Write(key, "not a directory")), "not a directory");
  support::RunOptions options;
  options.Env = {{"OXLEN_CONFIG_DIR", blocked + "/oxlen"}, {"HOME", home_.Path()}};
  options.StdinData = key + "\n";
  const support::RunResult r = support::Run({"key", "set", "-"}, options);
  EXPECT_EQ(r.Exit, 8);
  EXPECT_EQ(r.Err, fileErrorEnvelope("mkdir " + shown(scratch_.Path() + "/***") + ": not a directory"));
}

TEST_F(KeyCommands, SetReplacesAWholeExistingFileAndKeepsItsMode) {
  scratch_.Write("nested/oxlen/config.yml", "# mine\napi_key: old\nother: 1\n", 0640);
  const support::RunResult r = support::Run({"key", "set", " "}, withConfigDir());
  EXPECT_EQ(r.Exit, 0);
  EXPECT_EQ(r.Err, savedLine);
  EXPECT_EQ(support::ReadFile(configFile_), "api_key: \" \"\n");
  if (!support::UnderRunner()) {
    EXPECT_EQ(modeOf(configFile_), 0640u);  // Windows files have no permission bits
  }

  // A key of one blank is a key.
  EXPECT_EQ(support::Run({"key", "status"}, withConfigDir()).Out, statusDocument("saved", "configured"));
}

TEST_F(KeyCommands, StatusFollowsFlagThenEnvironmentThenSavedFile) {
  struct Case {
    std::vector<std::string> Args;
    support::Env Env;
    bool Saved;
    std::string Source;
    std::string Status;
  };
  const std::vector<Case> cases = {
      {{"key", "status"}, {}, false, "none", "missing"},
      {{"key", "status"}, {}, true, "saved", "configured"},
      {{"key", "status"}, {{"OXLEN_API_KEY", "from-env"}}, true, "env", "configured"},
      {{"--api-key", "from-flag", "key", "status"}, {{"OXLEN_API_KEY", "from-env"}}, true, "flag", "configured"},
      {{"key", "status", "--api-key", "from-flag"}, {}, false, "flag", "configured"},
      {{"key", "status", "--api-key="}, {{"OXLEN_API_KEY", ""}}, true, "saved", "configured"},
      {{"key", "status", "--api-key="}, {{"OXLEN_API_KEY", ""}}, false, "none", "missing"},
      // Further words are ignored.
      {{"key", "status", "extra", "words"}, {}, false, "none", "missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(support::CommandLine(c.Args) + (c.Saved ? " (saved key)" : ""));
    std::filesystem::remove_all(configDir_);
    if (c.Saved) scratch_.Write("nested/oxlen/config.yml", "api_key: \"saved-key\"\n", 0600);
    const support::RunResult r = support::Run(c.Args, withConfigDir(c.Env));
    EXPECT_EQ(r.Exit, 0);
    EXPECT_EQ(r.Out, statusDocument(c.Source, c.Status));
    EXPECT_EQ(r.Err, "");
  }
}

TEST_F(KeyCommands, StatusReadsHandWrittenFilesByTheLineRule) {
  struct Case {
    std::string Content;
    bool Configured;
  };
  const std::vector<Case> cases = {
      {"api_key:bare\n", true},
      {"  api_key:   \"indented\"   \r\nnext: 1\r\n", true},
      {"# comment\n\nother: x\napi_key: 'single'\n", true},
      {"api_key: \"\"\napi_key: \"later\"\n", false},  // only the first key line counts
      {"api_key:\n", false},
      {"API_KEY: \"upper\"\n", false},
      {"api_key : \"blank before colon\"\n", false},
      {"# api_key: \"commented\"\n", false},
      {"\xEF\xBB\xBF"
       "api_key: \"after a byte-order mark\"\n",
       false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Content));
    scratch_.Write("nested/oxlen/config.yml", c.Content, 0600);
    const support::RunResult r = support::Run({"key", "status"}, withConfigDir());
    EXPECT_EQ(r.Exit, 0);
    EXPECT_EQ(r.Out, c.Configured ? statusDocument("saved", "configured") : statusDocument("none", "missing"));
    EXPECT_EQ(r.Err, "");
  }
}

TEST_F(KeyCommands, ClearRemovesTheFileKeepsTheDirectoryAndSucceedsWhenNothingIsSaved) {
  ASSERT_EQ(support::Run({"key", "set", "to-clear"}, withConfigDir()).Exit, 0);

  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("clear #" + std::to_string(round));
    const support::RunResult r = support::Run({"key", "clear", "ignored"}, withConfigDir());
    EXPECT_EQ(r.Exit, 0);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, clearedLine);
    EXPECT_FALSE(std::filesystem::exists(configFile_));
    EXPECT_TRUE(std::filesystem::is_directory(configDir_));
  }

  EXPECT_EQ(support::Run({"key", "status"}, withConfigDir()).Out, statusDocument("none", "missing"));
  EXPECT_EQ(support::Run({"key", "status"}, withConfigDir({{"OXLEN_API_KEY", "k"}})).Out,
            statusDocument("env", "configured"));
}

TEST_F(KeyCommands, StoreFailuresAreFileErrorsWithExitEight) {
  const std::string blocker = scratch_.Write("blocker", "a regular file\n");
  const std::string directoryAsFile = scratch_.Path() + "/dir-as-file";
  std::filesystem::create_directories(directoryAsFile + "/config.yml/inside");

  struct Case {
    std::vector<std::string> Args;
    std::string ConfigDir;
    std::string JSONCause;
  };
  const std::vector<Case> cases = {
      {{"key", "set", ""}, configDir_, "api key is empty"},
      // Keys the one-line file cannot give back unchanged are refused.
      {{"key", "set", "line\nbreak"},
       configDir_,
       "api key contains a line break and cannot be saved to the config file"},
      {{"key", "set", "carriage\rreturn"},
       configDir_,
       "api key contains a line break and cannot be saved to the config file"},
      {{"key", "set", "ends-in\""},
       configDir_,
       "api key ends with a double quote and cannot be saved to the config file"},
      {{"key", "set", "k"}, blocker + "/sub", "mkdir " + shown(blocker) + ": not a directory"},
      {{"key", "set", "k"},
       directoryAsFile,
       "write " + shown(directoryAsFile + "/config.yml") + ": not a regular file"},
      {{"key", "status"}, directoryAsFile, "read " + shown(directoryAsFile + "/config.yml") + ": is a directory"},
      {{"key", "clear"}, directoryAsFile, "remove " + shown(directoryAsFile + "/config.yml") + ": not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Args));
    const support::RunResult r = support::Run(c.Args, {{"HOME", home_.Path()}, {"OXLEN_CONFIG_DIR", c.ConfigDir}});
    EXPECT_EQ(r.Exit, 8);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, fileErrorEnvelope(c.JSONCause));
  }
  // A refused key touches nothing.
  EXPECT_FALSE(std::filesystem::exists(configDir_));

  // With the key given, the store is never read.
  const support::RunResult flag = support::Run({"key", "status", "--api-key", "k"},
                                               {{"HOME", home_.Path()}, {"OXLEN_CONFIG_DIR", directoryAsFile}});
  EXPECT_EQ(flag.Exit, 0);
  EXPECT_EQ(flag.Out, statusDocument("flag", "configured"));
}

TEST_F(KeyCommands, RefusedKeyLeavesAnExistingFileAsItWas) {
  scratch_.Write("nested/oxlen/config.yml", "api_key: \"kept\"\n", 0600);
  for (const std::string& key : {std::string(""), std::string("a\nb"), std::string("a\"")}) {
    SCOPED_TRACE(testing::PrintToString(key));
    EXPECT_EQ(support::Run({"key", "set", key}, withConfigDir()).Exit, 8);
    EXPECT_EQ(support::ReadFile(configFile_), "api_key: \"kept\"\n");
  }
}

// config.yml -> link/../real.yml with link -> elsewhere/sub: reads open
// elsewhere/real.yml, so the key must be saved there.
TEST_F(KeyCommands, SetThroughALinkPastALinkedDirectoryIsWhatStatusReads) {
  if (support::UnderRunner()) {
    GTEST_SKIP() << "the Windows store replaces a link at the config path itself; the test's Unix links are not "
                    "Windows links";
  }
  std::filesystem::create_directories(configDir_);
  std::filesystem::create_directories(scratch_.Path() + "/elsewhere/sub");
  ASSERT_EQ(::symlink((scratch_.Path() + "/elsewhere/sub").c_str(), (configDir_ + "/link").c_str()), 0);
  ASSERT_EQ(::symlink("link/../real.yml", configFile_.c_str()), 0);

  const support::RunResult r = support::Run({"key", "set", "sk-linked"}, withConfigDir());
  EXPECT_EQ(r.Exit, 0);
  EXPECT_EQ(r.Err, savedLine);
  EXPECT_EQ(support::ReadFile(scratch_.Path() + "/elsewhere/real.yml"), "api_key: \"sk-linked\"\n");
  EXPECT_EQ(support::Run({"key", "status"}, withConfigDir()).Out, statusDocument("saved", "configured"));
}

// A FIFO at the config path used to hold every command before any deadline;
// the guard stops a hang of a broken build, a mended one answers at once.
// Nothing but a regular file is ever replaced or removed: a FIFO or a device
// node at the config path, or at the end of its link, stays as it was, and
// key clear says no key was cleared.
TEST_F(KeyCommands, WhatIsNotARegularFileAtTheConfigPathIsRefusedAndLeftAsItWas) {
  if (support::UnderRunner()) GTEST_SKIP() << "Windows has no FIFOs or device nodes in the file system";
  std::filesystem::create_directories(configDir_);
  const std::string fifo = scratch_.Path() + "/fifo";
  const std::string device = scratch_.Path() + "/null-device";  // a private node: never a system one
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  std::vector<std::string> nodes = {fifo};
  // Only root may make a device node; the tests run as root on the build machines.
  if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) nodes.push_back(device);
  support::RunOptions guarded;
  guarded.Program = "timeout";
  guarded.Env = withConfigDir();
  for (const std::string& node : nodes) {
    SCOPED_TRACE(node);
    for (const bool linked : {false, true}) {
      std::filesystem::remove(configFile_);
      if (linked) {
        std::filesystem::create_symlink(node, configFile_);
      } else {
        std::filesystem::rename(node, configFile_);
      }
      const std::string target = linked ? node : configFile_;
      const support::RunResult status = support::Run({"20", OXLEN_BINARY, "key", "status"}, guarded);
      EXPECT_EQ(status.Exit, 8);
      EXPECT_EQ(status.Out, "");
      EXPECT_EQ(status.Err, fileErrorEnvelope("read " + configFile_ + ": not a regular file"));

      const support::RunResult set = support::Run({"20", OXLEN_BINARY, "key", "set", "sk-12345678"}, guarded);
      EXPECT_EQ(set.Exit, 8);
      EXPECT_EQ(set.Err, fileErrorEnvelope("write " + target + ": not a regular file"));

      const support::RunResult clear = support::Run({"20", OXLEN_BINARY, "key", "clear"}, guarded);
      EXPECT_EQ(clear.Exit, 8);
      EXPECT_EQ(clear.Out, "");
      EXPECT_EQ(clear.Err, fileErrorEnvelope("remove " + target + ": not a regular file"));

      const auto type = std::filesystem::symlink_status(target).type();
      EXPECT_EQ(type, node == fifo ? std::filesystem::file_type::fifo : std::filesystem::file_type::character);
      EXPECT_EQ(std::filesystem::is_symlink(configFile_), linked);
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(configDir_), {}), 1) << "no temporary file is left";
      if (!linked) std::filesystem::rename(configFile_, node);
    }
  }
}

// Through a link (a config kept with other dotfiles) key clear removes the
// key where it is stored, then the link; a link that leads nowhere goes too.
TEST_F(KeyCommands, ClearThroughALinkRemovesTheFileItLeadsToThenTheLink) {
  if (support::UnderRunner()) {
    GTEST_SKIP() << "the test's Unix links are not Windows links: Wine shows them as plain files";
  }
  std::filesystem::create_directories(configDir_);
  const std::string stored = scratch_.Write("dotfiles/oxlen.yml", "api_key: \"sk-in-dotfiles\"\n", 0600);
  for (const bool dangling : {false, true}) {
    SCOPED_TRACE(dangling ? "dangling" : "to the stored key");
    ASSERT_EQ(::symlink((scratch_.Path() + "/dotfiles/oxlen.yml").c_str(), configFile_.c_str()), 0);
    const support::RunResult r = support::Run({"key", "clear"}, withConfigDir());
    EXPECT_EQ(r.Exit, 0);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, clearedLine);
    EXPECT_FALSE(std::filesystem::exists(stored));
    EXPECT_FALSE(std::filesystem::is_symlink(configFile_));
    EXPECT_TRUE(std::filesystem::is_directory(scratch_.Path() + "/dotfiles"));
    EXPECT_EQ(support::Run({"key", "status"}, withConfigDir()).Out, statusDocument("none", "missing"));
  }
}

// A keychain tool that never ends (one waiting for its keychain to be
// unlocked, say) is killed after five seconds; key clear goes on as when the
// tool fails, and clears the file.
TEST_F(KeyCommands, ClearEndsWhenTheKeychainToolNeverDoes) {
  if (support::UnderRunner()) GTEST_SKIP() << "the stand-in keychain tool is a shell script";
  scratch_.Write("nested/oxlen/config.yml", "api_key: \"sk-saved\"\n", 0600);
  const std::string tools = scratch_.Path() + "/tools";
  scratch_.Write("tools/security", "#!/bin/sh\nexec sleep 1000\n", 0755);
  support::RunOptions guarded;
  guarded.Program = "timeout";
  guarded.Env = withConfigDir({{"PATH", tools + ":/usr/bin:/bin"}});
  const support::RunResult r = support::Run({"60", OXLEN_BINARY, "key", "clear"}, guarded);
  EXPECT_EQ(r.Exit, 0);
  EXPECT_EQ(r.Out, "");
  EXPECT_EQ(r.Err, clearedLine);
  EXPECT_FALSE(std::filesystem::exists(configFile_));
}

// A key set killed while writing leaves its temporary file, holding the key.
TEST_F(KeyCommands, SetAndClearDeleteTemporaryFilesThatAKilledSaveLeft) {
  const std::vector<std::vector<std::string>> commands = {{"key", "set", "sk-new"}, {"key", "clear"}};
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(support::CommandLine(command));
    const std::string leftover =
        scratch_.Write("nested/oxlen/.config.yml.tmp-x1Y2z3", "api_key: \"sk-killed\"\n", 0600);
    const std::string other = scratch_.Write("nested/oxlen/notes.tmp-x1Y2z3", "mine\n", 0600);
    const support::RunResult r = support::Run(command, withConfigDir());
    EXPECT_EQ(r.Exit, 0);
    EXPECT_FALSE(std::filesystem::exists(leftover));
    EXPECT_TRUE(std::filesystem::exists(other));
  }
  EXPECT_FALSE(std::filesystem::exists(configFile_));
}

// A save over the file size limit (a full disk behaves alike) is a file
// error: the program is not killed, and no temporary file holding part of
// the key is left.
TEST_F(KeyCommands, ASaveOverTheFileSizeLimitFailsWithAFileErrorAndLeavesNothing) {
  const std::string key = "sk-" + std::string(4000, 'k');
  support::RunOptions limited;
  limited.Program = "sh";
  limited.Env = withConfigDir();
  // The program ignores the signal of the limit itself. Under Wine, which
  // passes it on to a Windows program that knows no such signal, the shell
  // ignores it: a write past the limit then fails as on a full disk.
  const std::string ignoreSignal = support::UnderRunner() ? "trap '' XFSZ; " : "";
  std::vector<std::string> args = {"-c", ignoreSignal + "ulimit -c 0; ulimit -f 1; exec \"$@\"", "sh"};
  for (const std::string& word : support::ProgramCommand({"key", "set", key})) args.push_back(word);
  const support::RunResult r = support::Run(args, limited);
  EXPECT_EQ(r.Exit, 8);
  EXPECT_EQ(r.Out, "");
  const std::string cause = "write " + shown(configFile_) + ": ";
  if (support::UnderRunner()) {  // in the system's words, which Wine does not share
    const std::string envelope = fileErrorEnvelope(cause);
    EXPECT_TRUE(r.Err.starts_with(envelope.substr(0, envelope.find(cause) + cause.size()))) << r.Err;
  } else {
    EXPECT_EQ(r.Err, fileErrorEnvelope(cause + "file too large"));
  }
  EXPECT_TRUE(std::filesystem::is_empty(configDir_)) << testing::PrintToString(support::EntriesOf(configDir_));
}

}  // namespace
