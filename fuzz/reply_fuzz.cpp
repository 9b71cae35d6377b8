// Reply decoding: both records, the failure explanation and the error-reply
// message. Where the text is plain UTF-8 without the readings that are ours
// alone (a byte-order mark, lone surrogate escapes) and without NUL bytes
// (where the full parser stops reading), the syntax check must agree with it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "oxlen/client.h"
#include "oxlen/default_value_format.h"
#include "oxlen/records.h"
#include "oxlen/reply_json.h"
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);

  bool wellFormed = true;
  try {
    oxlen::CheckJSON(text);
  } catch (const oxlen::DecodeError&) {
    wellFormed = false;
  }
  if (text::ValidUTF8(text) && !hasSurrogateEscape(text) && text.substr(0, 3) != "\xef\xbb\xbf" &&
      text.find('\0') == std::string_view::npos) {
    try {
      (void)nlohmann::json::parse(text);
      if (!wellFormed) std::abort();
    } catch (const nlohmann::json::parse_error&) {
      if (wellFormed) std::abort();
    } catch (const nlohmann::json::out_of_range&) {
      // A number beyond the range of doubles: the full parser refuses what the grammar allows.
    }
  }

  try {
    oxlen::VideoStatus status;
    oxlen::DecodeJSON(text, status);
    (void)status.FailureReason();
    (void)status.StableID();
  } catch (const oxlen::DecodeError&) {
  }
  try {
    oxlen::ImageResponse response;
    oxlen::DecodeJSON(text, response);
    for (const oxlen::ImageDataItem& item : response.Data) (void)item.URL.size();
  } catch (const oxlen::DecodeError&) {
  }
  if (wellFormed) (void)oxlen::FormatDefaultValue(text);
  (void)oxlen::parseErrorMessage(400, text);
  return 0;
}
