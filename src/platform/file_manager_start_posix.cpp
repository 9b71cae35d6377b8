#include "platform/file_manager_start.h"

namespace platform {

// Only Windows programs are started by double-clicking them in a file manager.
bool StartedFromFileManager() { return false; }

}  // namespace platform
