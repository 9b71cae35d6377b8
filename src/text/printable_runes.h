#pragma once

namespace text {

// Letters, marks, numbers, punctuation, symbols and the ASCII blank.
bool IsPrintableRune(char32_t r);

}  // namespace text
