#pragma once

#include <string>
#include <string_view>

namespace text {

// Text from the service made safe for a terminal line: "\n", "\r" and "\t"
// for those three; "\xHH" for every other C0 control, DEL and every byte that
// is not valid UTF-8 (an 8-bit terminal reads 0x80-0x9f as controls); "\uHHHH"
// for the C1 controls U+0080-U+009F. Hex digits are lower case. Everything
// else, backslashes and other non-ASCII characters included, is unchanged.
std::string EscapeControls(std::string_view text);

// A URL made safe for a result line: C0 controls, DEL, the bytes of the C1
// controls U+0080-U+009F and bytes that are not valid UTF-8 become "%HH"
// (upper-case hex). Everything else is unchanged.
std::string PercentEncodeControls(std::string_view url);

}  // namespace text
