#include "platform/process.h"

#include <string>

namespace platform {

ProcessTimedOut::ProcessTimedOut(const std::string& program)
    : std::system_error(std::make_error_code(std::errc::timed_out)), text_(program + ": killed at its time limit") {}

std::string ProcessResult::StatusText() const {
  if (Signal != 0) {
    return "killed by signal " + std::to_string(Signal);
  }
  return "exit status " + std::to_string(ExitCode);
}

}  // namespace platform
