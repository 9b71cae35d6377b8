/*
 * Detects a start from the Windows file manager and ends the process after showing a notice. One
 * snapshot of the process list serves two lookups: the current process, to learn its parent's id,
 * and then that parent, to compare its executable name. Any failed step counts as "not started
 * from there", so the program carries on.
 */
#include "cli/file_manager_start.h"

// clang-format off
#include <windows.h>
#include <tlhelp32.h>
// clang-format on

#include <chrono>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string_view>
#include <thread>

namespace cli {

namespace {

constexpr std::string_view notice = "This is a command line tool.\n\nYou need to open cmd.exe and run it from there.\n";
constexpr std::wstring_view fileManagerExe = L"explorer.exe";

// Closes a handle from the process snapshot API.
class SnapshotHandle {
public:
  explicit SnapshotHandle(HANDLE handle) : handle_(handle) {}
  ~SnapshotHandle() {
    if (valid()) {
      CloseHandle(handle_);
    }
  }
  // A copy would close the same handle twice.
  SnapshotHandle(const SnapshotHandle&) = delete;
  SnapshotHandle& operator=(const SnapshotHandle&) = delete;
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  HANDLE get() const { return handle_; }

private:
  HANDLE handle_;
};

std::optional<PROCESSENTRY32W> findProcess(HANDLE snapshot, DWORD pid) {
  PROCESSENTRY32W entry{};
  // Process32FirstW fails unless the structure's size is set beforehand.
  entry.dwSize = sizeof(entry);
  if (!Process32FirstW(snapshot, &entry)) {
    return std::nullopt;
  }
  do {
    if (entry.th32ProcessID == pid) {
      return entry;
    }
  } while (Process32NextW(snapshot, &entry));
  return std::nullopt;
}

bool startedFromFileManager() {
  SnapshotHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot.valid()) {
    return false;
  }
  const std::optional<PROCESSENTRY32W> self = findProcess(snapshot.get(), GetCurrentProcessId());
  if (!self) {
    return false;
  }
  // A parent that has already ended is missing from the snapshot.
  const std::optional<PROCESSENTRY32W> parent = findProcess(snapshot.get(), self->th32ParentProcessID);
  if (!parent) {
    return false;
  }
  return std::wstring_view(parent->szExeFile) == fileManagerExe;
}

}  // namespace

void ExitIfStartedFromFileManager(std::ostream& err) {
  if (!startedFromFileManager()) {
    return;
  }
  err << notice;
  // Without the flush, buffered text might not appear until the wait is over.
  err.flush();
  std::this_thread::sleep_for(std::chrono::seconds(5));
  // std::exit does not unwind the stack, so destructors of the callers' local objects do not run.
  std::exit(1);
}

}  // namespace cli
