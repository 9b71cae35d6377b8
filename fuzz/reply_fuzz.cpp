// Reply decoding: both records, the failure explanation and the error-reply
// message. Where the text is plain UTF-8 without the readings that are ours
// alone (a byte-order mark, lone surrogate escapes) and without NUL bytes
// (where the full parser stops reading), the syntax check must agree with it.
// Whatever the reply echoes, its texts on a line hold nothing raw that breaks
// or reorders the line, and the key in use never passes the output's gate.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "cli/output.h"
#include "json/reader.h"
#include "oxlen/client.h"
#include "oxlen/default_value_format.h"
#include "oxlen/records.h"
#include "oxlen/reply_decoding.h"
#include "text/utf8.h"

namespace {

bool hasSurrogateEscape(std::string_view text) {
  for (std::size_t i = text.find("\\u"); i != std::string_view::npos; i = text.find("\\u", i + 1)) {
    if (i + 3 < text.size() && (text[i + 2] == 'd' || text[i + 2] == 'D') &&
        std::string_view("89abcdefABCDEF").find(text[i + 3]) != std::string_view::npos) {
      return true;
    }
  }
  return false;
}

constexpr std::string_view key = "sk-fuzz-0123456789";

bool isUnsafeRune(char32_t r) {
  return r < 0x20 || r == 0x7f || (r >= 0x80 && r <= 0x9f) || r == 0x2028 || r == 0x2029 ||
         (r >= 0x202a && r <= 0x202e) || (r >= 0x2066 && r <= 0x2069);
}

// Service text as a progress line and as a result line, written through an
// output that hides the key: nothing unsafe raw, no key, one line each.
void checkEchoed(const oxlen::ServiceText& text) {
  cli::MemoryStream out;
  cli::MemoryStream err;
  {
    const cli::Output output(out, err);
    output.Hide(std::string(key));
    output.Notice("Status: ");
    text.ForLine([&](std::string_view piece) { output.Notice(piece); });
    output.Notice("\n");
    text.ForURL([&](std::string_view piece) { output.Result(piece); });
    output.Result("\n");
  }
  for (const std::string* written : {&out.Text(), &err.Text()}) {
    const std::string_view line = std::string_view(*written).substr(0, written->size() - 1);
    if (written->back() != '\n' || line.find(key) != std::string_view::npos) std::abort();
    for (std::size_t i = 0; i < line.size();) {
      if (text::UTF8SequenceLength(line, i) == 0) std::abort();
      const text::DecodedRune d = text::DecodeRune(line.substr(i));
      if (isUnsafeRune(d.Rune)) std::abort();
      i += d.Width;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);

  std::optional<json::CheckedJSON> checked;
  try {
    checked.emplace(json::CheckJSON(std::string(text)));
  } catch (const json::DecodeError&) {
  }
  const bool wellFormed = checked.has_value();
  if (text::ValidUTF8(text) && !hasSurrogateEscape(text) && text.substr(0, 3) != "\xef\xbb\xbf" &&
      text.find('\0') == std::string_view::npos) {
    try {
      [[maybe_unused]] const nlohmann::json parsed = nlohmann::json::parse(text);
      if (!wellFormed) std::abort();
    } catch (const nlohmann::json::parse_error&) {
      if (wellFormed) std::abort();
    } catch (const nlohmann::json::out_of_range&) {
      // A number beyond the range of doubles: the full parser refuses what the grammar allows.
    }
  }

  try {
    oxlen::VideoStatus status;
    oxlen::DecodeJSON(std::string(text), status);
    for (const oxlen::ServiceText& echoed :
         {status.StableID(), status.Status, status.ResultURL(), status.FailureReason()}) {
      checkEchoed(echoed);
    }
  } catch (const json::DecodeError&) {
  }
  try {
    oxlen::ImageResponse response;
    oxlen::DecodeJSON(std::string(text), response);
    for (const oxlen::ImageDataItem& item : response.Data) checkEchoed(item.URL);
  } catch (const json::DecodeError&) {
  }
  if (checked) (void)oxlen::FormatDefaultValue(*checked);
  (void)oxlen::ParseErrorMessage(400, std::string(text));
  return 0;
}
