#include <windows.h>

#include <system_error>

#include "platform/environment.h"
#include "platform/wide_text_windows.h"

namespace platform {

// The process environment block, not the C runtime's copy: it is what child
// processes inherit and what the HTTP library reads.
std::optional<std::string> LookupEnv(const std::string& name) {
  const std::wstring wideName = Widen(name);
  std::wstring value(256, L'\0');
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    DWORD length = GetEnvironmentVariableW(wideName.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (length == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
        return std::nullopt;
      }
      return std::string();
    }
    if (length < value.size()) {
      value.resize(length);
      return Narrow(value);
    }
    value.resize(length);  // the size needed, terminator included
  }
}

std::string GetEnv(const std::string& name) { return LookupEnv(name).value_or(std::string()); }

void SetEnv(const std::string& name, const std::string& value) {
  if (!SetEnvironmentVariableW(Widen(name).c_str(), Widen(value).c_str())) {
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), "setenv " + name);
  }
}

void UnsetEnv(const std::string& name) {
  if (!SetEnvironmentVariableW(Widen(name).c_str(), nullptr) && GetLastError() != ERROR_ENVVAR_NOT_FOUND) {
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), "unsetenv " + name);
  }
}

}  // namespace platform
