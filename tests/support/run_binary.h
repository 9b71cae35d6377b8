#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace support {

// Variables to set (a value) or remove (std::nullopt) in the child's environment.
using Env = std::map<std::string, std::optional<std::string>>;

struct RunOptions {
  support::Env Env;
  std::string Cwd;        // empty: the test's working directory
  std::string StdinData;  // the child's whole standard input
  std::string Program;    // empty: the oxlen binary under test
  // Through the launcher only (UnderLauncher): the name of the program's
  // parent process, a copy of the launcher under that name ("explorer.exe").
  std::string ParentName;
  // The most descriptors the child may have open (ulimit -n), set by a shell
  // that then becomes the child. Not under the runner.
  std::optional<int> DescriptorLimit;
  // Standard output goes to the null device, not into RunResult::Out: for an
  // output too large to hold.
  bool DiscardOut = false;
  // The child is killed when it runs longer, and Run throws with what it
  // wrote: a hung program fails its test with its output, long before
  // ctest's own limit.
  std::chrono::seconds TimeLimit{60};
};

struct RunResult {
  int Exit = -1;  // exit code, or 128 + signal number
  std::string Out;
  std::string Err;
};

// Runs the built program with args. The child starts from this process's
// environment without any OXLEN_* or proxy variables and with HOME pointing at
// an empty directory of its own, so a developer's saved key never leaks in;
// then env is applied. Throws std::runtime_error, with the child's output,
// when it outlives options.TimeLimit.
// Under Wine (UnderRunner) without the launcher, where HOME does not
// reach the program, the config directory is an empty one of the test
// process's own unless env names one (ctest runs each test in a process of
// its own).
RunResult Run(const std::vector<std::string>& args, const Env& env = {});
RunResult Run(const std::vector<std::string>& args, const RunOptions& options);

// The words of the command Run starts for args: the program under test, with
// the runner and the launcher before it where they are used. For a test that
// starts it through a program of its own (a shell that sets a limit).
std::vector<std::string> ProgramCommand(const std::vector<std::string>& args);

// Whether the program under test is the Windows build (OXLEN_TEST_BINARY ends
// in .exe), run under Wine through OXLEN_TEST_RUNNER. Tests skip what Wine
// cannot show, saying why. A Linux program run under an emulator is not
// under a runner in this sense: it sees the same files and environment.
bool UnderRunner();

// Whether, under the runner, the program is started by the Windows launcher
// that OXLEN_TEST_LAUNCHER names, as a Windows parent would start it: then
// HOME reaches the program as its USERPROFILE.
bool UnderLauncher();

// Why tests of the home lookup are skipped under the runner without the launcher.
inline constexpr const char* homeNotRedirected =
    "Wine cannot redirect USERPROFILE for a child started from Linux: the program reads the Wine prefix's profile";

// A fresh directory removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }
  // Writes a file below the directory and returns its full path.
  std::string Write(const std::string& name, const std::string& content, int mode = 0644) const;

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path);

// The names in a directory, sorted.
std::vector<std::string> EntriesOf(const std::string& directory);

}  // namespace support
