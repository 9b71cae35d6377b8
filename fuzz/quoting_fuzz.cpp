// Quoting of words for messages: any bytes give valid UTF-8 on one line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "text/printable_runes.h"
#include "text/quoting.h"
#include "text/utf8.h"

namespace {

// Only line feed and carriage return count as line breaks here; other control characters pass.
bool printableLine(const std::string& text) {
  if (!text::ValidUTF8(text)) return false;
  for (char c : text) {
    if (c == '\n' || c == '\r') return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!printableLine(text::Quote(text))) std::abort();

  std::vector<std::string> words;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\0') {
      words.emplace_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  if (!printableLine(text::QuoteListBackquoted(words))) std::abort();

  std::string_view rest = text;
  while (!rest.empty()) {
    text::DecodedRune rune = text::DecodeRune(rest);
    if (!printableLine(text::QuoteRune(rune.Rune))) std::abort();
    (void)text::IsPrintableRune(rune.Rune);
    rest.remove_prefix(rune.Width);
  }
  return 0;
}
