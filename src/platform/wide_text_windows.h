#pragma once

// UTF-8 to UTF-16 and back for the wide Windows API. Internal to platform.

#include <string>
#include <string_view>

namespace platform {

// Throws std::system_error for text that does not convert.
std::wstring WideFromUTF8(std::string_view text);
std::string UTF8FromWide(std::wstring_view text);

}  // namespace platform
