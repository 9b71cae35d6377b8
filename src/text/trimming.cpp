#include "text/trimming.h"

#include "text/utf8.h"

namespace text {

namespace {

bool isUnicodeSpace(char32_t c) {
  switch (c) {
    case U'\t':
    case U'\n':
    case U'\v':
    case U'\f':
    case U'\r':
    case U' ':
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

}  // namespace

std::string_view TrimUnicodeSpace(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = 0;
  bool seenNonSpace = false;
  for (std::size_t at = 0; at < text.size();) {
    const DecodedRune rune = DecodeRune(text.substr(at));
    if (!isUnicodeSpace(rune.Rune)) {
      if (!seenNonSpace) {
        begin = at;
        seenNonSpace = true;
      }
      end = at + rune.Width;
    }
    at += rune.Width;
  }
  return seenNonSpace ? text.substr(begin, end - begin) : std::string_view();
}

std::string_view TrimASCIISpace(std::string_view text) {
  constexpr std::string_view blanks = " \t\n\v\f\r";
  const std::size_t first = text.find_first_not_of(blanks);
  // Past this check a non-blank exists, so find_last_not_of below cannot return npos.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace text
