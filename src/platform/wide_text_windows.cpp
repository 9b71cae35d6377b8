#include <windows.h>

#include "platform/wide_text_windows.h"

#include <climits>
#include <stdexcept>

namespace platform {

namespace {

// How much of text ends with a whole character: all of it, unless its last
// bytes start a character that needs more. A character has at most four
// bytes, so a cut one starts among the last three.
std::size_t wholeCharacters(std::string_view text) {
  for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
    const auto byte = static_cast<unsigned char>(text[text.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;  // inside a character
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return length > back ? text.size() - back : text.size();
  }
  return text.size();
}

}  // namespace

std::wstring Widen(std::string_view text) {
  // The converter treats a zero length as an error, so empty text returns early.
  if (text.empty()) {
    return std::wstring();
  }
  if (text.size() > INT_MAX) {
    throw std::length_error("text too long for the system");
  }
  const int length = static_cast<int>(text.size());
  int needed = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(needed), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), needed);
  return wide;
}

std::string Narrow(std::wstring_view text) {
  if (text.empty()) {
    return std::string();
  }
  // A UTF-16 unit needs at most three UTF-8 bytes, so the size measured below still fits an int.
  if (text.size() > INT_MAX / 3) {
    throw std::length_error("text too long for the system");
  }
  const int length = static_cast<int>(text.size());
  int needed = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(needed), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), length, narrow.data(), needed, nullptr, nullptr);
  return narrow;
}

std::wstring PieceWidener::Next(std::string_view piece) {
  waiting_.append(piece);
  const std::size_t whole = wholeCharacters(waiting_);
  std::wstring wide = Widen(std::string_view(waiting_).substr(0, whole));
  waiting_.erase(0, whole);
  return wide;
}

std::wstring PieceWidener::Finish() {
  std::wstring wide = Widen(waiting_);
  waiting_.clear();
  return wide;
}

}  // namespace platform
