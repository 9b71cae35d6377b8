#include "cmd/service.h"

#include <chrono>
#include <system_error>

#include "clierrors/clierrors.h"
#include "cmd/root.h"
#include "cmd/secret_forms.h"
#include "url/url.h"

namespace cmd {

namespace {

constexpr std::size_t shortestHiddenSecret = 8;

// Hides secret, and each other form a write could carry it in.
void hideSecret(const cli::Output& output, const std::string& secret) {
  if (secret.size() < shortestHiddenSecret) return;
  for (std::string& form : SecretForms(secret)) output.Hide(std::move(form));
}

}  // namespace

void HideAPIKey(const cli::Output& output, const std::string& key) { hideSecret(output, key); }

void HidePassword(const cli::Output& output, const std::string& baseURL) {
  // As written in the URL, and as it reads once its escapes are decoded.
  const std::string password = url::Password(baseURL);
  hideSecret(output, password);
  hideSecret(output, url::Unescape(password));
}

std::string ResolveBaseURL(const Session& session) {
  if (!session.Options.BaseURL.empty()) return session.Options.BaseURL;
  if (std::string fromEnv = session.Environment.Get(std::string(BaseURLVariable)); !fromEnv.empty()) return fromEnv;
  return std::string(DefaultBaseURL);
}

void WithKeyStore(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const std::system_error& error) {
    throw clierrors::FileIO(error.what());
  } catch (const config::KeyStoreError& error) {
    throw clierrors::FileIO(error.what());
  }
}

config::KeyResult ResolveKey(const Session& session) {
  config::KeyResult key;
  WithKeyStore([&] { key = config::ResolveAPIKey(session.Options.APIKey, session.Environment, session.Clock); });
  HideAPIKey(session.Output, key.Key);
  return key;
}

oxlen::Client RequireClient(const Session& session) {
  const config::KeyResult key = ResolveKey(session);
  if (key.Key.empty()) {
    throw clierrors::Auth("api_key_missing", "API key not configured",
                          "pass --api-key, set OXLEN_API_KEY, or run: oxlen key set <api-key>");
  }
  return oxlen::NewClient(ResolveBaseURL(session), key.Key);
}

namespace {

// What a deadline of no time or less means: the helper's own rule, not an option default.
constexpr std::int64_t defaultDeadlineSeconds = 600;

}  // namespace

platform::Deadline ContextWithTimeout(const Session& session, std::int64_t seconds) {
  if (seconds < 1) seconds = defaultDeadlineSeconds;
  return platform::Deadline(platform::Deadline::Seconds(seconds), session.Clock);
}

}  // namespace cmd
