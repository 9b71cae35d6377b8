// The URL parser and the escapers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "url/url.h"

namespace {

// True when each byte is an ASCII letter, a digit or listed in extra; empty text passes.
bool onlyBytesOf(std::string_view text, std::string_view extra) {
  for (char c : text) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!plain && extra.find(c) == std::string_view::npos) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    url::URL url = url::ParseURL(text);
    (void)url;
  } catch (const url::URLParseError&) {
  }
  (void)url::IsRemoteOrData(text);
  // Escaped text carries only the bytes a query or a path segment may hold.
  if (!onlyBytesOf(url::QueryEscape(text), "-_.~+%")) std::abort();
  if (!onlyBytesOf(url::PathEscape(text), "-_.~$&+:=@%")) std::abort();
  std::size_t half = text.find('\0');
  std::string name(text.substr(0, half));
  // Without a NUL the whole input is the name. That case needs its own branch because npos + 1
  // wraps to 0 and would make the value the whole input too. Only the first NUL splits: "a\0b\0c"
  // gives "a" and "b\0c".
  std::string value(half == std::string_view::npos ? "" : text.substr(half + 1));
  (void)url::EncodeFormQuery({{name, value}, {"video_id", value}});
  return 0;
}
