#pragma once

#include "fake/http_message.h"
#include "fake/stream.h"

namespace fake {

// Writes body to stream in chunked framing, coded as it says, and the last
// chunk; made piece by piece, so that it never exists whole. False when the
// connection failed (the client hung up), which ends the making too.
bool SendGenerated(Stream& stream, const GeneratedBody& body);

}  // namespace fake
