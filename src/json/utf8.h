#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace json {

// Length of the valid UTF-8 sequence that starts at text[i], or 0 when the
// byte there does not start one (overlong forms and surrogates are invalid).
std::size_t UTF8SequenceLength(std::string_view text, std::size_t i);

bool ValidUTF8(std::string_view text);

// text with every byte that is not part of valid UTF-8 replaced by U+FFFD.
std::string ReplaceInvalidUTF8(std::string_view text);

}  // namespace json
