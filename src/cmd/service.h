#pragma once

#include <cstdint>
#include <string>

#include "config/config.h"
#include "oxlen/client.h"
#include "platform/deadline.h"

namespace cmd {

// The service address: --base-url, else OXLEN_API_BASE_URL, else the default;
// returned exactly as found (not trimmed, not checked).
std::string resolveBaseURL();

// The API key for this run: --api-key, else OXLEN_API_KEY, else the saved
// store. Throws a FileIO error when the store cannot be read.
config::KeyResult resolveKey();

// The service client for this run, with the key from --api-key, OXLEN_API_KEY
// or the saved store. Throws a FileIO error when the store cannot be read and
// the "api_key_missing" error when there is no key anywhere.
oxlen::Client requireClient();

// The deadline a command talks to the service under: seconds from now, 600
// when seconds is below 1.
platform::Deadline contextWithTimeout(std::int64_t seconds);

}  // namespace cmd
