/*
 * Converts between UTF-8 and UTF-16 by calling the system converter twice: once to measure, once
 * to fill a string of exactly that size.
 */
#include <windows.h>

#include "platform/wide_text_windows.h"

#include <climits>
#include <stdexcept>

namespace platform {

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

}  // namespace platform
