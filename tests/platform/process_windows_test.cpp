#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/process.h"
#include "support/run_binary.h"
#include "support/scoped_env.h"

namespace {

platform::ProcessSpec commandInterpreter(const std::string& script) {
  platform::ProcessSpec launch;
  launch.Program = "cmd.exe";
  launch.Args = {"/d", "/c", script};
  return launch;
}

TEST(RunProcess, ReportsExitStatusAndCapturesBothStreams) {
  platform::ProcessResult result = platform::RunProcess(commandInterpreter("echo out&(echo err)1>&2&exit /b 3"));
  EXPECT_EQ(result.ExitCode, 3);
  EXPECT_EQ(result.Signal, 0);
  EXPECT_EQ(result.StatusText(), "exit status 3");
  EXPECT_EQ(result.Stdout, "out\r\n");
  EXPECT_EQ(result.Stderr, "err\r\n");
}

TEST(RunProcess, InputReachesTheChildAndChangesReachItsEnvironment) {
  platform::ProcessSpec launch = commandInterpreter("findstr x & echo %OXLEN_TEST_ADDED%");
  launch.Stdin = "a x b\r\nnothing\r\n";
  launch.EnvChanges = {{"OXLEN_TEST_ADDED", "yes"}};
  EXPECT_EQ(platform::RunProcess(launch).Stdout, "a x b\r\nyes\r\n");
}

// A name without an extension finds the file with the first %PATHEXT%
// extension, in the absolute %PATH% entries only.
TEST(FindProgram, TriesTheRunnableExtensionsInAbsoluteEntries) {
  support::TempDir dir;
  const std::string bin = dir.path() + "\\bin";
  dir.write("bin/oxlen-test-tool.cmd", "@echo found\r\n");
  dir.write("bin/oxlen-test-plain.txt", "not runnable");
  ScopedEnv extensions("PATHEXT", ".COM;.EXE;.BAT;.CMD");
  {
    ScopedEnv path("PATH", "C:\\nonexistent;;relative;" + bin);
    const std::string found = platform::FindProgram("oxlen-test-tool");
    EXPECT_EQ(found, bin + "\\oxlen-test-tool.cmd");
    EXPECT_EQ(platform::FindProgram("oxlen-test-tool.CMD"), bin + "\\oxlen-test-tool.CMD");
    platform::ProcessSpec launch;
    launch.Program = "oxlen-test-tool";
    EXPECT_EQ(platform::RunProcess(launch).Stdout, "found\r\n");
    EXPECT_THROW(platform::FindProgram("oxlen-test-plain"), std::system_error);
    EXPECT_THROW(platform::FindProgram("oxlen-test-plain.txt"), std::system_error);
  }
  ScopedEnv path("PATH", "bin");
  EXPECT_THROW(platform::FindProgram("oxlen-test-tool"), std::system_error);
}

// The keychain tool of other systems does not exist here.
TEST(RunProcess, MissingProgramIsANotFoundError) {
  platform::ProcessSpec launch;
  launch.Program = "security";
  try {
    platform::RunProcess(launch);
    FAIL() << "no error";
  } catch (const std::system_error& error) {
    EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
    EXPECT_STREQ(error.what(), "security: executable file not found in %PATH%");
  }
}

}  // namespace
