#pragma once

namespace platform {

// Whether the program was started from the file manager rather than from a
// console (on Windows: its parent process is explorer.exe). False elsewhere,
// and whenever the parent cannot be looked up.
bool StartedFromFileManager();

}  // namespace platform
