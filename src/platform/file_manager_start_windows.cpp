#include "platform/file_manager_start.h"

#include "platform/file_manager_start_windows.h"

// clang-format off
#include <windows.h>
#include <tlhelp32.h>
// clang-format on

#include <optional>
#include <string>
#include <string_view>

namespace platform {

namespace {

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
  SnapshotHandle(const SnapshotHandle&) = delete;
  SnapshotHandle& operator=(const SnapshotHandle&) = delete;
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  HANDLE get() const { return handle_; }

private:
  HANDLE handle_;
};

std::optional<PROCESSENTRY32W> findProcess(HANDLE snapshot, DWORD pid) {
  PROCESSENTRY32W entry{};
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

}  // namespace

std::optional<std::wstring> ParentProcessName() {
  SnapshotHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot.valid()) {
    return std::nullopt;
  }
  const std::optional<PROCESSENTRY32W> self = findProcess(snapshot.get(), GetCurrentProcessId());
  if (!self) {
    return std::nullopt;
  }
  const std::optional<PROCESSENTRY32W> parent = findProcess(snapshot.get(), self->th32ParentProcessID);
  if (!parent) {
    return std::nullopt;
  }
  return std::wstring(parent->szExeFile);
}

bool StartedFromFileManager(const std::function<std::optional<std::wstring>()>& parentName) {
  const std::optional<std::wstring> name = parentName();
  return name && *name == fileManagerExe;
}

bool StartedFromFileManager() { return StartedFromFileManager(ParentProcessName); }

}  // namespace platform
