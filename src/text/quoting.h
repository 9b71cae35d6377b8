#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace text {

// Double-quoted form of text as error messages show values: '"' and '\\'
// backslashed; \a \b \f \n \r \t \v; other controls and bytes that are not
// valid UTF-8 as \xNN; other non-printable characters as \uNNNN or \UNNNNNNNN;
// printable characters as themselves.
std::string Quote(std::string_view text);

// Single-quoted form of one character, with the same escapes ('\'' backslashed
// instead of '"').
std::string QuoteRune(char32_t r);

// The words as a bracketed, blank-separated list, each between back quotes,
// or double-quoted as Quote does when back quotes cannot hold it.
std::string QuoteListBackquoted(const std::vector<std::string>& words);

}  // namespace text
