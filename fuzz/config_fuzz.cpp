// The config file's reading rule, and the promise of the writing rule: a key
// the file can hold reads back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "config/config_file.h"
#include "text/trimming.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)config::ParseAPIKey(text);
  const std::string key(text::TrimUnicodeSpace(text));
  bool holdable = true;
  try {
    config::CheckFileCanHold(key);
  } catch (const std::exception&) {
    holdable = false;
  }
  if (holdable && !key.empty() && config::ParseAPIKey("api_key: " + config::QuoteForFile(key) + "\n") != key) {
    std::abort();
  }
  return 0;
}
