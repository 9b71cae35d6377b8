#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace text {

// One character decoded from the front of text. An invalid or truncated
// sequence decodes as U+FFFD with a width of 1.
struct DecodedRune {
  char32_t Rune;
  std::size_t Width;
};
DecodedRune DecodeRune(std::string_view text);

// Length of the valid UTF-8 sequence that starts at text[i], or 0 when the
// byte there does not start one.
std::size_t UTF8SequenceLength(std::string_view text, std::size_t i);

bool ValidUTF8(std::string_view text);

// Appends the UTF-8 encoding of rune (a scalar value) to out.
void AppendUTF8(std::string& out, char32_t rune);

// text with every byte that is not part of valid UTF-8 replaced by U+FFFD.
std::string ReplaceInvalidUTF8(std::string_view text);

}  // namespace text
