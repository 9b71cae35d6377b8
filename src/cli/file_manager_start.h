#pragma once

#include <iosfwd>

namespace cli {

// On Windows, when the program was started from the file manager (its parent
// process is explorer.exe), writes a notice that this is a command-line
// tool, waits five seconds so it can be read, and ends the process with exit
// code 1. Elsewhere, and whenever the parent cannot be looked up, it returns.
void ExitIfStartedFromFileManager(std::ostream& err);

}  // namespace cli
