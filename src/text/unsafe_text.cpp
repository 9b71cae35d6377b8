#include "text/unsafe_text.h"

#include "text/utf8.h"

namespace text {

namespace {

constexpr char lowerHex[] = "0123456789abcdef";
constexpr char upperHex[] = "0123456789ABCDEF";

bool isUnsafeASCII(unsigned char byte) { return byte < 0x20 || byte == 0x7f; }

bool isUnsafeRune(char32_t rune) {
  return (rune >= 0x80 && rune <= 0x9f) || rune == 0x2028 || rune == 0x2029 || (rune >= 0x202a && rune <= 0x202e) ||
         (rune >= 0x2066 && rune <= 0x2069);
}

void appendHexByte(std::string& out, const char* prefix, const char* digits, unsigned char byte) {
  out += prefix;
  out += digits[byte >> 4];
  out += digits[byte & 0xf];
}

// Four digits are enough because the highest character isUnsafeRune accepts is U+2069.
void appendRuneEscape(std::string& out, char32_t rune) {
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += lowerHex[(rune >> shift) & 0xf];
}

}  // namespace

std::string EscapeUnsafe(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendEscapedUnsafe(out, text, 0, text.size());
  return out;
}

std::size_t AppendEscapedUnsafe(std::string& out, std::string_view text, std::size_t offset, std::size_t limit) {
  std::size_t i = offset;
  while (i < limit && i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      switch (byte) {
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        case '\\':
          out += "\\\\";
          break;
        default:
          if (isUnsafeASCII(byte)) {
            appendHexByte(out, "\\x", lowerHex, byte);
          } else {
            out += static_cast<char>(byte);
          }
      }
      ++i;
      continue;
    }
    const std::size_t length = UTF8SequenceLength(text, i);
    if (length == 0) {
      appendHexByte(out, "\\x", lowerHex, byte);
      ++i;
      continue;
    }
    const char32_t rune = DecodeRune(text.substr(i, length)).Rune;
    if (isUnsafeRune(rune)) {
      appendRuneEscape(out, rune);
    } else {
      out.append(text.substr(i, length));
    }
    i += length;
  }
  return i;
}

std::string PercentEncodeUnsafe(std::string_view url) {
  std::string out;
  out.reserve(url.size());
  AppendPercentEncodedUnsafe(out, url, 0, url.size());
  return out;
}

std::size_t AppendPercentEncodedUnsafe(std::string& out, std::string_view url, std::size_t offset, std::size_t limit) {
  std::size_t i = offset;
  while (i < limit && i < url.size()) {
    const auto byte = static_cast<unsigned char>(url[i]);
    if (byte < 0x80) {
      if (isUnsafeASCII(byte) || byte == '\\') {
        appendHexByte(out, "%", upperHex, byte);
      } else {
        out += static_cast<char>(byte);
      }
      ++i;
      continue;
    }
    const std::size_t length = UTF8SequenceLength(url, i);
    const bool encode = length == 0 || isUnsafeRune(DecodeRune(url.substr(i, length)).Rune);
    const std::size_t width = length == 0 ? 1 : length;
    for (std::size_t k = i; k < i + width; ++k) {
      const auto part = static_cast<unsigned char>(url[k]);
      if (encode) {
        appendHexByte(out, "%", upperHex, part);
      } else {
        out += static_cast<char>(part);
      }
    }
    i += width;
  }
  return i;
}

}  // namespace text
