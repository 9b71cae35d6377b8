#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/process.h"
#include "support/expect_throw.h"
#include "support/manual_clock.h"
#include "support/run_binary.h"
#include "support/scoped_env.h"

namespace {

// /d keeps AutoRun commands from the registry out of the output, and /c ends the interpreter after
// the script.
platform::ProcessLaunch commandInterpreter(const std::string& script) {
  platform::ProcessLaunch launch;
  launch.Program = "cmd.exe";
  launch.Args = {"/d", "/c", script};
  return launch;
}

TEST(RunProcess, ReportsExitStatusAndCapturesBothStreams) {
  // echo prints everything up to the redirection, including the blank before 1>&2, hence "err "
  // with a blank; "out" is followed directly by & and has none.
  platform::ProcessResult result = platform::RunProcess(commandInterpreter("echo out&echo err 1>&2&exit /b 3"));
  EXPECT_EQ(result.ExitCode, 3);
  EXPECT_EQ(result.Signal, 0);
  EXPECT_EQ(result.StatusText(), "exit status 3");
  EXPECT_EQ(result.Stdout, "out\r\n");
  EXPECT_EQ(result.Stderr, "err \r\n");
}

TEST(RunProcess, InputReachesTheChildAndChangesReachItsEnvironment) {
  // "call" expands the line's variables again, after "set /p" has read one.
  platform::ProcessLaunch launch = commandInterpreter("set /p line=&call echo [%line%] %OXLEN_TEST_ADDED%");
  launch.Stdin = "a \"x\" b\r\n";
  launch.EnvChanges = {{"OXLEN_TEST_ADDED", "yes"}};
  EXPECT_EQ(platform::RunProcess(launch).Stdout, "[a \"x\" b] yes\r\n");
}

// A name without an extension finds the file with the first %PATHEXT%
// extension that exists, in the absolute %PATH% entries only.
TEST(FindProgram, TriesTheRunnableExtensionsInOrderInAbsoluteEntries) {
  support::TempDir dir;
  const std::string bin = dir.Path() + "\\bin";
  dir.Write("bin/oxlen-test-tool.cmd", "@echo batch\r\n");
  dir.Write("bin/oxlen-test-plain.txt", "not runnable");
  // The copy has to be a program that really runs, because it is launched below with cmd.exe's own
  // switches.
  std::filesystem::copy_file(platform::GetEnv("SystemRoot") + "\\System32\\cmd.exe", bin + "\\oxlen-test-tool.exe");
  // Fixed here so that the order, .EXE before .CMD, does not depend on the machine.
  ScopedEnv extensions("PATHEXT", ".COM;.EXE;.BAT;.CMD");
  {
    ScopedEnv path("PATH", "C:\\nonexistent;;relative;" + bin);
    // Both an .exe and a .cmd exist, and .EXE stands first in the list.
    EXPECT_EQ(platform::FindProgram("oxlen-test-tool"), bin + "\\oxlen-test-tool.exe");
    // With the extension given, that file is taken although the .exe exists, and the result keeps
    // the caller's capitals.
    EXPECT_EQ(platform::FindProgram("oxlen-test-tool.CMD"), bin + "\\oxlen-test-tool.CMD");
    platform::ProcessLaunch launch;
    launch.Program = "oxlen-test-tool";
    launch.Args = {"/d", "/c", "echo found"};
    EXPECT_EQ(platform::RunProcess(launch).Stdout, "found\r\n");
    EXPECT_THROW(platform::FindProgram("oxlen-test-plain"), std::system_error);
    // The file exists under this exact name, but .txt is not in PATHEXT.
    EXPECT_THROW(platform::FindProgram("oxlen-test-plain.txt"), std::system_error);
  }
  ScopedEnv path("PATH", "bin");
  EXPECT_THROW(platform::FindProgram("oxlen-test-tool"), std::system_error);
}

// A child that outlives its limit is ended; the wait goes by the limit's
// clock, so the test's own clock lets five seconds pass at once.
TEST(RunProcess, AChildThatOutlivesItsLimitIsEnded) {
  support::ManualClock clock;
  const auto start = clock.Now();
  const platform::Deadline limit(std::chrono::seconds(5), clock);
  platform::ProcessLaunch launch = commandInterpreter("for /l %i in (1,0,2) do @rem");  // a step of 0: no end
  launch.Limit = &limit;
  support::ExpectThrowWithMessage<std::system_error>(
      [&] { platform::RunProcess(launch); }, "cmd.exe: killed at its time limit",
      [&](const std::system_error& error) { EXPECT_EQ(error.code(), std::errc::timed_out); });
  EXPECT_EQ(clock.Now() - start, std::chrono::seconds(5));
}

// The keychain tool of other systems does not exist here.
TEST(RunProcess, MissingProgramIsANotFoundError) {
  platform::ProcessLaunch launch;
  launch.Program = "security";
  support::ExpectThrowWithMessage<std::system_error>(
      [&] { platform::RunProcess(launch); }, "security: executable file not found in %PATH%",
      [&](const std::system_error& error) { EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory); });
}

}  // namespace
