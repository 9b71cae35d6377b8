#pragma once

#include <windows.h>

namespace platform {

// Holds console stop requests back while it exists (Ctrl-C, Ctrl-Break,
// closing the console, logging off, shutting down): the handler it installs
// waits until no hold is left and then lets the system's default handling
// end the process, as a held signal is delivered once unblocked elsewhere.
// Holds may overlap, from any thread.
class StopRequestHold {
 public:
  StopRequestHold();
  ~StopRequestHold();
  StopRequestHold(const StopRequestHold&) = delete;
  StopRequestHold& operator=(const StopRequestHold&) = delete;
};

// The console control handler StopRequestHold installs; tests call it
// directly, since a console event cannot be sent to a test program.
BOOL WINAPI HoldingConsoleHandler(DWORD event);

}  // namespace platform
