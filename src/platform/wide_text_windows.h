#pragma once

#include <string>
#include <string_view>

namespace platform {

// The program works in UTF-8 throughout; the Windows API speaks UTF-16.
// Ill-formed input becomes U+FFFD in either direction instead of failing.
std::wstring Widen(std::string_view text);
std::string Narrow(std::wstring_view text);

}  // namespace platform
