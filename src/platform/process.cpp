#include "platform/process.h"

#include <string>
#include <utility>

namespace platform {

ProcessTimedOut::ProcessTimedOut(const std::string& program, std::string stdoutText, std::string stderrText)
    : std::system_error(std::make_error_code(std::errc::timed_out)),
      text_(program + ": killed at its time limit"),
      stdout_(std::move(stdoutText)),
      stderr_(std::move(stderrText)) {}

std::string ProcessResult::StatusText() const {
  if (Signal != 0) {
    return "killed by signal " + std::to_string(Signal);
  }
  return "exit status " + std::to_string(ExitCode);
}

}  // namespace platform
