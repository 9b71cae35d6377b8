#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/process.h"
#include "support/expect_throw.h"
#include "support/manual_clock.h"
#include "support/run_binary.h"
#include "support/scoped_env.h"

namespace {

// sh takes the first argument after the script as $0, so the second "sh" fills that place and args
// start at $1. Without it "$@" would lose the first of them.
platform::ProcessLaunch shell(const std::string& script, std::vector<std::string> args = {}) {
  platform::ProcessLaunch launch;
  launch.Program = "sh";
  launch.Args = {"-c", script, "sh"};
  launch.Args.insert(launch.Args.end(), args.begin(), args.end());
  return launch;
}

// With WNOHANG, waitpid gives 0 for a child still running and a process id for one that ended but
// was not reaped. Only -1 with ECHILD means there is none, and clearing errno first keeps an older
// ECHILD from passing.
void expectNoChildLeft() {
  errno = 0;
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST(RunProcess, PassesArgumentsUnalteredWithoutAShell) {
  // A shell parsing these again would change them: $HOME would expand, * would match file names,
  // the empty one would vanish and ;exit 3 would end the script.
  const std::vector<std::string> args = {"two words", "$HOME", "*", "'quoted'", "a\nb", "", ";exit 3"};
  // printf repeats its format for each argument, so every argument gets its own brackets and the
  // empty one shows as [].
  platform::ProcessResult result = platform::RunProcess(shell("printf '[%s]' \"$@\"", args));
  EXPECT_TRUE(result.Succeeded()) << result.StatusText();
  EXPECT_EQ(result.Stdout, "[two words][$HOME][*]['quoted'][a\nb][][;exit 3]");
  EXPECT_EQ(result.Stderr, "");
  expectNoChildLeft();
}

TEST(RunProcess, ReportsExitStatusAndSignal) {
  platform::ProcessResult exited = platform::RunProcess(shell("echo out; echo err >&2; exit 3"));
  EXPECT_EQ(exited.ExitCode, 3);
  EXPECT_EQ(exited.Signal, 0);
  EXPECT_FALSE(exited.Succeeded());
  EXPECT_EQ(exited.StatusText(), "exit status 3");
  EXPECT_EQ(exited.Stdout, "out\n");
  EXPECT_EQ(exited.Stderr, "err\n");

  // $$ is the shell itself, the direct child. Were a process below it killed, the shell would
  // report an ordinary exit status of 128 + 9 = 137 instead.
  platform::ProcessResult killed = platform::RunProcess(shell("kill -9 $$"));
  EXPECT_EQ(killed.Signal, 9);
  EXPECT_FALSE(killed.Succeeded());
  EXPECT_EQ(killed.StatusText(), "killed by signal 9");
  expectNoChildLeft();
}

TEST(RunProcess, EmptyInputIsEndOfInputNotTheTerminal) {
  // cat returns only at end of input, so "done" appears only if the child's input was closed and
  // not left open.
  platform::ProcessLaunch launch = shell("cat; echo done");
  platform::ProcessResult result = platform::RunProcess(launch);
  EXPECT_EQ(result.Stdout, "done\n");
}

TEST(RunProcess, DiscardedOutputIsNotCollected) {
  platform::ProcessLaunch launch = shell("echo out; echo err >&2");
  launch.Stdout = platform::ChildOutput::Discard;
  launch.Stderr = platform::ChildOutput::Discard;
  platform::ProcessResult result = platform::RunProcess(launch);
  EXPECT_TRUE(result.Succeeded());
  EXPECT_EQ(result.Stdout, "");
  EXPECT_EQ(result.Stderr, "");
}

// The child fills its error stream before it reads any input: with one-way
// blocking copies this would stall both sides.
TEST(RunProcess, LargeInputAndOutputOnBothStreamsDoNotDeadlock) {
  std::string input;
  // Grows to at least 3 MiB, more than a pipe holds by default. The numbered lines make a lost or
  // swapped block show in the comparison.
  for (int i = 0; input.size() < (3 << 20); ++i) {
    input += std::to_string(i) + "\n";
  }
  // The last 2000000 bytes come after cat has met end of input, so the error stream must still be
  // read once the input is closed. Together with the first 3000000 they make the 5000000 expected
  // below.
  platform::ProcessLaunch launch =
      shell("head -c 3000000 /dev/zero | tr '\\0' e >&2; cat; head -c 2000000 /dev/zero >&2");
  launch.Stdin = input;
  platform::ProcessResult result = platform::RunProcess(launch);
  EXPECT_TRUE(result.Succeeded()) << result.StatusText();
  EXPECT_EQ(result.Stdout, input);
  EXPECT_EQ(result.Stderr.size(), 5000000u);
  expectNoChildLeft();
}

TEST(RunProcess, ChildThatStopsReadingDoesNotEndTheCaller) {
  // The child leaves most of the 8 MiB unread. Writing to a pipe without a reader raises SIGPIPE,
  // whose default action would end the test process.
  platform::ProcessLaunch launch = shell("head -c 1 >/dev/null; exit 4");
  launch.Stdin = std::string(8 << 20, 'x');
  platform::ProcessResult result = platform::RunProcess(launch);
  EXPECT_EQ(result.ExitCode, 4);
  expectNoChildLeft();
}

TEST(RunProcess, EnvironmentChangesAndWholesaleReplacement) {
  ScopedEnv inherited("OXLEN_TEST_INHERITED", "yes");
  ScopedEnv removed("OXLEN_TEST_REMOVED", "present");
  // ${NAME-unset} without a colon prints "unset" only for a variable that does not exist; one
  // merely set to empty would print nothing and fail.
  platform::ProcessLaunch launch =
      shell("printf '%s|%s|%s' \"$OXLEN_TEST_INHERITED\" \"${OXLEN_TEST_REMOVED-unset}\" \"$OXLEN_TEST_ADDED\"");
  launch.EnvChanges = {{"OXLEN_TEST_REMOVED", std::nullopt}, {"OXLEN_TEST_ADDED", "a b=c"}};
  EXPECT_EQ(platform::RunProcess(launch).Stdout, "yes|unset|a b=c");

  platform::ProcessLaunch whole;
  whole.Program = "/usr/bin/env";
  // The changes apply on top of the replaced list: DROPPED goes and ADDED joins. env prints all it
  // receives, so a variable inherited from the test process would show up.
  whole.Environment = std::vector<std::string>{"ONLY=1", "DROPPED=2"};
  whole.EnvChanges = {{"DROPPED", std::nullopt}, {"ADDED", "3"}};
  EXPECT_EQ(platform::RunProcess(whole).Stdout, "ONLY=1\nADDED=3\n");
}

TEST(RunProcess, RunsInTheGivenWorkingDirectory) {
  support::TempDir dir;
  platform::ProcessLaunch launch = shell("pwd -P");
  launch.WorkingDirectory = dir.Path();
  EXPECT_EQ(platform::RunProcess(launch).Stdout, std::filesystem::canonical(dir.Path()).string() + "\n");

  launch.WorkingDirectory = dir.Path() + "/missing";
  support::ExpectThrowWithMessage<std::system_error>(
      [&] { platform::RunProcess(launch); }, "chdir " + launch.WorkingDirectory + ": no such file or directory",
      [&](const std::system_error& error) { EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory); });
  expectNoChildLeft();
}

// A child that outlives its limit is killed and reaped, whether it holds an
// output stream open or not; the wait goes by the limit's clock, so the
// test's own clock lets five seconds pass at once.
TEST(RunProcess, AChildThatOutlivesItsLimitIsKilledAndReaped) {
  for (const platform::ChildOutput output : {platform::ChildOutput::Discard, platform::ChildOutput::Capture}) {
    SCOPED_TRACE(output == platform::ChildOutput::Capture ? "captured" : "discarded");
    support::ManualClock clock;
    const auto start = clock.Now();
    const platform::Deadline limit(std::chrono::seconds(5), clock);
    platform::ProcessLaunch launch = shell("exec sleep 1000");
    launch.Stdout = output;
    launch.Stderr = output;
    launch.Limit = &limit;
    support::ExpectThrowWithMessage<std::system_error>(
        [&] { platform::RunProcess(launch); }, "sh: killed at its time limit",
        [&](const std::system_error& error) { EXPECT_EQ(error.code(), std::errc::timed_out); });
    EXPECT_EQ(clock.Now() - start, std::chrono::seconds(5));
    expectNoChildLeft();
  }

  // One that ends in time gives its result as without a limit.
  support::ManualClock clock;
  const platform::Deadline limit(std::chrono::hours(1), clock);
  platform::ProcessLaunch launch = shell("echo out; exit 3");
  launch.Limit = &limit;
  const platform::ProcessResult result = platform::RunProcess(launch);
  EXPECT_EQ(result.ExitCode, 3);
  EXPECT_EQ(result.Stdout, "out\n");
  expectNoChildLeft();
}

TEST(FindProgram, SearchesOnlyAbsolutePathEntries) {
  support::TempDir dir;
  const std::string tool = dir.Write("bin/oxlen-test-tool", "#!/bin/sh\necho found\n", 0755);
  dir.Write("bin/oxlen-test-plain", "not executable", 0644);
  {
    // The empty entry between the two colons traditionally means the working directory; the search
    // has to get past it to the tool's directory.
    ScopedEnv path("PATH", "/nonexistent::" + dir.Path() + "/bin:/usr/bin:/bin");
    EXPECT_EQ(platform::FindProgram("oxlen-test-tool"), tool);
    platform::ProcessLaunch launch;
    launch.Program = "oxlen-test-tool";
    EXPECT_EQ(platform::RunProcess(launch).Stdout, "found\n");
  }
  // A relative entry would let the working directory choose the program.
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.Path());
  ScopedEnv path("PATH", ":.:bin");
  // The working directory now holds bin/oxlen-test-tool, so the entry "bin" would find it if
  // relative entries counted. EXPECT_THROW goes on after a failure, so the directory is restored
  // in either case.
  EXPECT_THROW(platform::FindProgram("oxlen-test-tool"), std::system_error);
  std::filesystem::current_path(previous);
}

TEST(RunProcess, MissingProgramIsANotFoundError) {
  support::TempDir dir;
  dir.Write("bin/oxlen-test-plain", "not executable", 0644);
  ScopedEnv path("PATH", dir.Path() + "/bin");
  for (const std::string program : {"oxlen-test-absent", "oxlen-test-plain"}) {
    platform::ProcessLaunch launch;
    launch.Program = program;
    support::ExpectThrowWithMessage<std::system_error>(
        [&] { platform::RunProcess(launch); }, program + ": executable file not found in PATH",
        [&](const std::system_error& error) { EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory); });
  }
  platform::ProcessLaunch byPath;
  byPath.Program = dir.Path() + "/absent";
  EXPECT_THROW(platform::RunProcess(byPath), std::system_error);
  expectNoChildLeft();
}

}  // namespace
