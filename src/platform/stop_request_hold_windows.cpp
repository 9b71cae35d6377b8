#include "platform/stop_request_hold_windows.h"

#include <condition_variable>
#include <mutex>

namespace platform {

namespace {

std::mutex holdMutex;
std::condition_variable holdsEnded;
int holds = 0;

}  // namespace

// The system calls the handler on a thread of its own, so it can wait here
// while the thread that holds finishes its work. For closing, logging off
// and shutting down the system waits only a few seconds before it ends the
// process anyway.
BOOL WINAPI HoldingConsoleHandler(DWORD) {
  std::unique_lock<std::mutex> lock(holdMutex);
  holdsEnded.wait(lock, [] { return holds == 0; });
  return FALSE;
}

StopRequestHold::StopRequestHold() {
  std::lock_guard<std::mutex> lock(holdMutex);
  if (holds++ == 0) {
    SetConsoleCtrlHandler(HoldingConsoleHandler, TRUE);
  }
}

// The handler stays installed while a request waits in it; it is taken off
// with the last hold, and a waiting request then goes on to end the process.
StopRequestHold::~StopRequestHold() {
  std::lock_guard<std::mutex> lock(holdMutex);
  if (--holds == 0) {
    SetConsoleCtrlHandler(HoldingConsoleHandler, FALSE);
    holdsEnded.notify_all();
  }
}

}  // namespace platform
