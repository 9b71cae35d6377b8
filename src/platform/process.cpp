/*
 * Puts a child's end into words; a nonzero signal wins over the exit code.
 */
#include "platform/process.h"

#include <string>

namespace platform {

std::string ProcessResult::StatusText() const {
  if (Signal != 0) {
    return "killed by signal " + std::to_string(Signal);
  }
  return "exit status " + std::to_string(ExitCode);
}

}  // namespace platform
