#include "cli/file_manager_start.h"

namespace cli {

// Only Windows programs are started by double-clicking them in a file manager.
void ExitIfStartedFromFileManager(std::ostream&) {}

}  // namespace cli
