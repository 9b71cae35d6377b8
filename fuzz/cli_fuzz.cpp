// The command-line framework over a made-up command tree: arguments are the
// input split at NUL bytes. A parse error is an answer; anything else that
// escapes is a fault.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/bakery.h"
#include "cli/parse_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> args;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\0') {
      if (i > start || i < text.size()) args.emplace_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  bakery::Bakery bakery;
  try {
    bakery.Run(args);
  } catch (const cli::ParseError&) {
  }
  return 0;
}
