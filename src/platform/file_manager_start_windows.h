#pragma once

#include <functional>
#include <optional>
#include <string>

namespace platform {

// The executable file name of this process's parent ("cmd.exe"), or nothing
// when it cannot be looked up (it may have ended already).
std::optional<std::wstring> ParentProcessName();

// StartedFromFileManager with the parent's name from parentName, so that tests
// can stand in for the process table.
bool StartedFromFileManager(const std::function<std::optional<std::wstring>()>& parentName);

}  // namespace platform
