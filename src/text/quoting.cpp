#include "text/quoting.h"

#include "text/printable_runes.h"
#include "text/utf8.h"

namespace text {

namespace {

constexpr char32_t runeError = 0xFFFD;
constexpr char lowerHex[] = "0123456789abcdef";

// Writes the highest digit first and pads with zeros: value 0x1B with 2 digits takes shifts 4 and
// 0 and gives "1b".
void appendHexDigits(std::string& out, char32_t value, int digits) {
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
    out += lowerHex[(value >> shift) & 0xF];
  }
}

void appendEscapedRune(std::string& out, char32_t r, char quote) {
  // Tested before IsPrintableRune, because quotes and the backslash are printable and would
  // otherwise go out bare.
  if (r == static_cast<char32_t>(quote) || r == U'\\') {
    out += '\\';
    AppendUTF8(out, r);
    return;
  }
  if (IsPrintableRune(r)) {
    AppendUTF8(out, r);
    return;
  }
  switch (r) {
    case U'\a':
      out += "\\a";
      return;
    case U'\b':
      out += "\\b";
      return;
    case U'\f':
      out += "\\f";
      return;
    case U'\n':
      out += "\\n";
      return;
    case U'\r':
      out += "\\r";
      return;
    case U'\t':
      out += "\\t";
      return;
    case U'\v':
      out += "\\v";
      return;
    default:
      break;
  }
  if (r < U' ' || r == 0x7F) {
    out += "\\x";
    // A surrogate or a value above U+10FFFF has no UTF-8 form, so the replacement character's
    // escape stands in for it.
    appendHexDigits(out, r, 2);
  } else if (r > 0x10FFFF || (r >= 0xD800 && r <= 0xDFFF)) {
    out += "\\ufffd";
  } else if (r < 0x10000) {
    out += "\\u";
    appendHexDigits(out, r, 4);
  } else {
    out += "\\U";
    appendHexDigits(out, r, 8);
  }
}

}  // namespace

std::string Quote(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  while (!text.empty()) {
    const DecodedRune d = DecodeRune(text);
    if (d.Width == 1 && d.Rune == runeError) {
      out += "\\x";
      appendHexDigits(out, static_cast<unsigned char>(text[0]), 2);
    } else {
      appendEscapedRune(out, d.Rune, '"');
    }
    text.remove_prefix(d.Width);
  }
  out += '"';
  return out;
}

std::string QuoteRune(char32_t r) {
  std::string out = "'";
  appendEscapedRune(out, r, '\'');
  out += '\'';
  return out;
}

namespace {

bool canBackquote(std::string_view text) {
  while (!text.empty()) {
    const DecodedRune d = DecodeRune(text);
    text.remove_prefix(d.Width);
    if (d.Width > 1) {
      if (d.Rune == 0xFEFF) {
        return false;
      }
      continue;
    }
    if (d.Rune == runeError) {
      return false;
    }
    if ((d.Rune < U' ' && d.Rune != U'\t') || d.Rune == U'`' || d.Rune == 0x7F) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string QuoteListBackquoted(const std::vector<std::string>& words) {
  std::string out = "[";
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) {
      out += ' ';
    }
    if (canBackquote(words[i])) {
      out += '`';
      out += words[i];
      out += '`';
    } else {
      out += Quote(words[i]);
    }
  }
  out += ']';
  return out;
}

}  // namespace text
