#pragma once

#include <optional>

#include "json/reader.h"
#include "oxlen/service_text.h"

namespace oxlen {

// The reason a failed task gives, from its "error" member as written: the
// string itself; for an object its first non-empty "message",
// "error_message" or "error" string; otherwise the value in the default value
// format; "unknown error" when there is none.
ServiceText FormatFailureReason(const std::optional<json::CheckedJSON>& error);

}  // namespace oxlen
