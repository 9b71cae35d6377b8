#include "cmd/service.h"

#include <chrono>
#include <exception>

#include "clierrors/clierrors.h"
#include "cmd/root.h"
#include "platform/environment.h"

namespace cmd {

std::string resolveBaseURL() {
  if (!globalOptions.BaseURL.empty()) return globalOptions.BaseURL;
  if (std::string fromEnv = platform::GetEnv("OXLEN_API_BASE_URL"); !fromEnv.empty()) return fromEnv;
  return std::string(DefaultBaseURL);
}

config::KeyResult resolveKey() {
  try {
    return config::ResolveAPIKey(globalOptions.APIKey);
  } catch (const std::exception& error) {
    throw clierrors::FileIO(error.what());
  }
}

oxlen::Client requireClient() {
  const config::KeyResult key = resolveKey();
  if (key.Key.empty()) {
    throw clierrors::Auth("api_key_missing", "API key not configured",
                          "pass --api-key, set OXLEN_API_KEY, or run: oxlen key set <api-key>");
  }
  return oxlen::NewClient(resolveBaseURL(), key.Key);
}

namespace {

// What a deadline of no time or less means: the helper's own rule, not an option default.
constexpr std::int64_t defaultDeadlineSeconds = 600;

}  // namespace

platform::Deadline contextWithTimeout(std::int64_t seconds) {
  if (seconds < 1) seconds = defaultDeadlineSeconds;
  return platform::Deadline(platform::Deadline::Seconds(seconds));
}

}  // namespace cmd
