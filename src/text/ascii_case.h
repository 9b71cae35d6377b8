#pragma once

// Letter case of ASCII letters only; every other byte, UTF-8 included, is
// left as it is.

#include <string>
#include <string_view>

namespace text {

constexpr bool IsASCIIUpper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool IsASCIILower(char c) { return c >= 'a' && c <= 'z'; }
constexpr char ASCIILower(char c) { return IsASCIIUpper(c) ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char ASCIIUpper(char c) { return IsASCIILower(c) ? static_cast<char>(c - 'a' + 'A') : c; }

std::string ASCIILower(std::string_view text);
std::string ASCIIUpper(std::string_view text);

// Equal when ASCII letters are compared without regard to case.
bool EqualASCIIFold(std::string_view a, std::string_view b);

}  // namespace text
