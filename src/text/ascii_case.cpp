/*
 * Applies the per-character case functions to whole strings, one byte at a time.
 */
#include "text/ascii_case.h"

namespace text {

std::string ASCIILower(std::string_view text) {
  std::string out(text);
  // A char argument selects the per-character overload, so this does not recurse.
  for (char& c : out) c = ASCIILower(c);
  return out;
}

std::string ASCIIUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ASCIIUpper(c);
  return out;
}

bool EqualASCIIFold(std::string_view a, std::string_view b) {
  // Folding works byte for byte, so texts of different length cannot match.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ASCIILower(a[i]) != ASCIILower(b[i])) return false;
  }
  return true;
}

}  // namespace text
