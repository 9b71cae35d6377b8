#pragma once

#include <windows.h>

#include <string>
#include <system_error>

namespace platform {

// The error for the Win32 error code `error` met while doing `context`: the
// common codes become the C library's error numbers, so that texts and
// std::errc comparisons read as on other systems (SystemError); the rest keep
// the system's own message, lower case.
std::system_error WindowsError(DWORD error, const std::string& context);

}  // namespace platform
