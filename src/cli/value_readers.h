#pragma once

#include <cstdint>
#include <string_view>

namespace cli {

// A signed 64-bit whole number: optional sign, then decimal digits, or after a
// base prefix "0x" (hexadecimal), "0o" or a bare leading "0" (octal), "0b"
// (binary), prefixes in either letter case; a single "_" may stand between two
// digits or between the prefix and a digit. Throws ValueError.
std::int64_t ReadInteger(std::string_view text);

// "1", "t", "T", "TRUE", "true", "True" and "0", "f", "F", "FALSE", "false",
// "False". Throws ValueError for anything else.
bool ReadSwitch(std::string_view text);

// ReadSwitch without the exception: false when text is not a switch value.
bool TryReadSwitch(std::string_view text, bool& value);

}  // namespace cli
