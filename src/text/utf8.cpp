#include "text/utf8.h"

namespace text {

namespace {

constexpr char32_t runeError = 0xFFFD;

}  // namespace

DecodedRune DecodeRune(std::string_view text) {
  // Width 0 occurs only here, so a caller that loops while text remains always moves forward.
  if (text.empty()) {
    return {runeError, 0};
  }
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char first = byte(0);
  if (first < 0x80) {
    return {first, 1};
  }
  std::size_t width = 0;
  char32_t r = 0;
  // Limits for the second byte only; later bytes take the full range 0x80 to 0xBF. Narrowing this
  // one byte is enough to shut out overlong forms, surrogates and values above U+10FFFF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII.
  if (first >= 0xC2 && first <= 0xDF) {
    width = 2;
    r = first & 0x1F;
  } else if (first >= 0xE0 && first <= 0xEF) {
    width = 3;
    r = first & 0x0F;
    if (first == 0xE0) low = 0xA0;   // no overlong forms
    if (first == 0xED) high = 0x9F;  // no surrogates
  } else if (first >= 0xF0 && first <= 0xF4) {
    width = 4;
    r = first & 0x07;
    if (first == 0xF0) low = 0x90;
    if (first == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return {runeError, 1};
  }
  // Must come before the loop, which reads width bytes without checking the size again.
  if (text.size() < width) {
    return {runeError, 1};
  }
  for (std::size_t i = 1; i < width; ++i) {
    const unsigned char b = byte(i);
    const unsigned char min = i == 1 ? low : 0x80;
    const unsigned char max = i == 1 ? high : 0xBF;
    if (b < min || b > max) {
      return {runeError, 1};
    }
    // Each continuation byte adds six bits: for E2 82 AC, r goes from 0x2 to 0x82 to 0x20AC.
    r = (r << 6) | (b & 0x3F);
  }
  return {r, width};
}

std::size_t UTF8SequenceLength(std::string_view text, std::size_t i) {
  const DecodedRune decoded = DecodeRune(text.substr(i));
  // A width of 1 with U+FFFD is a byte that starts no sequence; an encoded U+FFFD is 3 wide.
  return decoded.Rune == runeError && decoded.Width == 1 ? 0 : decoded.Width;
}

std::string ReplaceInvalidUTF8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = UTF8SequenceLength(text, i);
    if (n == 0) {
      // The UTF-8 bytes of U+FFFD, written once per bad byte: a cut-off E2 82 at the end gives two
      // of them. The result can therefore outgrow the reserved size.
      out += "\xef\xbf\xbd";
      ++i;
    } else {
      out.append(text.substr(i, n));
      i += n;
    }
  }
  return out;
}

bool ValidUTF8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = UTF8SequenceLength(text, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// The size of rune picks one to four bytes: U+20AC is below 0x10000 and becomes E2 82 AC.
// Surrogates and values above U+10FFFF are not checked for here.
void AppendUTF8(std::string& out, char32_t rune) {
  if (rune < 0x80) {
    out += static_cast<char>(rune);
  } else if (rune < 0x800) {
    out += static_cast<char>(0xC0 | (rune >> 6));
    out += static_cast<char>(0x80 | (rune & 0x3F));
  } else if (rune < 0x10000) {
    out += static_cast<char>(0xE0 | (rune >> 12));
    out += static_cast<char>(0x80 | ((rune >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (rune & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (rune >> 18));
    out += static_cast<char>(0x80 | ((rune >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((rune >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (rune & 0x3F));
  }
}

}  // namespace text
