#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "cli/output.h"
#include "cmd/session.h"
#include "config/config.h"
#include "oxlen/client.h"
#include "platform/deadline.h"

namespace cmd {

// The secrets of a run are hidden from its output from the moment they are
// known: those that the command line and the environment name before the
// command line is parsed, a key given to key set before its words are read,
// a saved key by ResolveKey, which alone reads it.

// Makes output hide an API key, in every form a write could carry it (see
// SecretForms). Keys shorter than 8 bytes are left alone: their text could
// match ordinary words.
void HideAPIKey(const cli::Output& output, const std::string& key);

// Makes output hide the password of a base URL, as written and decoded, by
// the same rule.
void HidePassword(const cli::Output& output, const std::string& baseURL);

// The variable that names the service address when --base-url does not.
inline constexpr std::string_view BaseURLVariable = "OXLEN_API_BASE_URL";

// The service address: --base-url, else OXLEN_API_BASE_URL, else the default;
// returned exactly as found (not trimmed, not checked).
std::string ResolveBaseURL(const Session& session);

// The API key for this run: --api-key, else OXLEN_API_KEY, else the saved
// store; hidden from output. Throws a FileIO error when the store cannot be
// read.
config::KeyResult ResolveKey(const Session& session);

// The service client for this run, with the key from --api-key, OXLEN_API_KEY
// or the saved store. Throws a FileIO error when the store cannot be read and
// the "api_key_missing" error when there is no key anywhere.
oxlen::Client RequireClient(const Session& session);

// Runs one operation on the key store: what fails in the store itself (a
// file, a refusal of the store's own) fails as a FileIO error; anything
// else, running out of memory among them, passes as it is.
void WithKeyStore(const std::function<void()>& operation);

// The deadline a command talks to the service under: seconds from now on the
// session's clock, 600 when seconds is below 1.
platform::Deadline ContextWithTimeout(const Session& session, std::int64_t seconds);

}  // namespace cmd
