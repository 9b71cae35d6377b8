#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace text {

// Text that must not reach a terminal or a line-reading program raw, because
// it would break a line, forge one, or reorder what is shown: the C0 controls
// (line feed, vertical tab, form feed and the information separators among
// them), DEL, the C1 controls (NEL among them), the line and paragraph
// separators U+2028 and U+2029, the bidirectional embeddings, overrides and
// isolates U+202A-U+202E and U+2066-U+2069, and bytes that are not UTF-8.
// Other text, letters of any script and emoji among them, is safe.

// Text from the service made safe for a progress line, reversibly: "\n",
// "\r", "\t" and "\\" for those three and the backslash itself; "\xHH" for
// every other unsafe byte below 0x80 and every byte that is not UTF-8 (an
// 8-bit terminal reads 0x80-0x9f as controls); "\uHHHH" for the unsafe
// characters from U+0080 on. Hex digits are lower case.
std::string EscapeUnsafe(std::string_view text);

// EscapeUnsafe of the characters of text that begin at offset or after it
// and before limit, appended to out; returns the offset after the last one
// (a character is never split). Escapes a large text in pieces.
std::size_t AppendEscapedUnsafe(std::string& out, std::string_view text, std::size_t offset, std::size_t limit);

// A URL made safe for a result line: each byte of an unsafe character or
// byte, and the backslash, becomes "%HH" (upper-case hex).
std::string PercentEncodeUnsafe(std::string_view url);

// PercentEncodeUnsafe in pieces, as AppendEscapedUnsafe.
std::size_t AppendPercentEncodedUnsafe(std::string& out, std::string_view url, std::size_t offset, std::size_t limit);

}  // namespace text
