/*
 * Finds the name of the parent process in a snapshot of the process table and compares it with the
 * file manager's. A lookup that fails at any step yields no name, which counts as not started from
 * there.
 */
#include "platform/file_manager_start_windows.h"

#include "platform/file_manager_start.h"

// clang-format off
#include <windows.h>
#include <tlhelp32.h>
// clang-format on

#include <optional>
#include <string>
#include <string_view>

#include "platform/handle_windows.h"

namespace platform {

namespace {

constexpr std::wstring_view fileManagerExe = L"explorer.exe";

std::optional<PROCESSENTRY32W> findProcess(HANDLE snapshot, DWORD pid) {
  PROCESSENTRY32W entry{};
  // Process32FirstW fails unless dwSize holds the structure's size.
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
  const KernelHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot.Valid()) {
    return std::nullopt;
  }
  // The process table gives the parent only as an id in our own entry, so a second search of the
  // same snapshot turns that id into a name.
  const std::optional<PROCESSENTRY32W> self = findProcess(snapshot.Get(), GetCurrentProcessId());
  if (!self) {
    return std::nullopt;
  }
  const std::optional<PROCESSENTRY32W> parent = findProcess(snapshot.Get(), self->th32ParentProcessID);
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
