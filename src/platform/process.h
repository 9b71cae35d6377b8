#pragma once

#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/deadline.h"

namespace platform {

// What happens to one output stream of the child.
enum class ChildOutput {
  Capture,  // collected whole into the result
  Discard,  // sent to the null device
};

// One program to run. No shell is involved: the arguments reach the child
// exactly as given.
struct ProcessLaunch {
  // A name looked up in the directories of this process's PATH (relative
  // entries such as "" or "." are skipped, so the working directory never
  // supplies the program), or a path containing a '/', used as it is.
  std::string Program;
  // The arguments after the program name.
  std::vector<std::string> Args;
  // Written to the child's standard input, which is then closed; when empty
  // the child reads from the null device and sees end of input at once.
  std::string Stdin;
  ChildOutput Stdout = ChildOutput::Capture;
  ChildOutput Stderr = ChildOutput::Capture;
  // When set, the child's whole environment ("NAME=value" entries) instead of
  // a copy of this process's environment.
  std::optional<std::vector<std::string>> Environment;
  // Applied on top of the environment: a value sets the variable, nullopt
  // removes it.
  std::map<std::string, std::optional<std::string>> EnvChanges;
  // The child's working directory; empty keeps this process's.
  std::string WorkingDirectory;
  // When set (not owned; it must outlive the run), the child is killed and
  // reaped once the deadline passes, and RunProcess throws ProcessTimedOut.
  // Waits then go by the deadline's clock, in steps of ProcessPollStep that
  // end early when the child writes or ends.
  const Deadline* Limit = nullptr;
};

// How often a run with a Limit looks at the child again.
inline constexpr Clock::Duration ProcessPollStep = std::chrono::milliseconds(10);

struct ProcessResult {
  int ExitCode = -1;   // the status the child exited with; -1 when a signal ended it
  int Signal = 0;      // the signal that ended the child, 0 when it exited
  std::string Stdout;  // captured standard output (empty unless captured)
  std::string Stderr;  // captured standard error (empty unless captured)

  bool Succeeded() const { return Signal == 0 && ExitCode == 0; }
  // "exit status 3" or "killed by signal 9".
  std::string StatusText() const;
};

// A run that passed its Limit: what() reads "<program>: killed at its time
// limit", and code() compares equal to std::errc::timed_out. It carries what
// the child had written to the captured streams by then.
class ProcessTimedOut : public std::system_error {
 public:
  explicit ProcessTimedOut(const std::string& program, std::string stdoutText = {}, std::string stderrText = {});
  const char* what() const noexcept override { return text_.c_str(); }
  const std::string& Stdout() const { return stdout_; }
  const std::string& Stderr() const { return stderr_; }

 private:
  std::string text_;
  std::string stdout_;
  std::string stderr_;
};

// Runs the program to its end and returns how it ended. Input and output are
// exchanged concurrently, so a child that writes much to both streams before
// reading its input cannot block the exchange; the child is always waited for.
// Throws std::system_error when the program is not found (a code equal to
// std::errc::no_such_file_or_directory) or cannot be started, and
// ProcessTimedOut when the child outlives launch.Limit. A non-zero exit is not
// an error here: the caller judges the result.
ProcessResult RunProcess(const ProcessLaunch& launch);

// The path RunProcess would start for `program`; throws like RunProcess when
// there is none.
std::string FindProgram(const std::string& program);

}  // namespace platform
