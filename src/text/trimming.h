#pragma once

#include <string_view>

namespace text {

// Unicode white space (the ASCII blanks, U+0085, U+00A0, U+1680, U+2000 to
// U+200A, U+2028, U+2029, U+202F, U+205F, U+3000) trimmed from both ends.
// Bytes that are not valid UTF-8 are never trimmed.
std::string_view TrimUnicodeSpace(std::string_view text);

// Only the ASCII blanks " \t\n\v\f\r" trimmed from both ends.
std::string_view TrimASCIISpace(std::string_view text);

}  // namespace text
