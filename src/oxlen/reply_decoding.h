#pragma once

#include <string>

#include "oxlen/records.h"

namespace oxlen {

// Decoding of a successful reply: exactly one JSON value; members matched to
// fields by exact key first, otherwise ignoring letter case; unknown members
// ignored; null leaves a field empty; a member of the wrong JSON type fails.
// A top-level null leaves the record empty. Throws json::DecodeError. No document
// is built: the members go straight into the record.
void DecodeJSON(std::string text, ImageResponse& response);
void DecodeJSON(std::string text, VideoStatus& status);

}  // namespace oxlen
