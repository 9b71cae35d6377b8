#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/deadline.h"
#include "platform/environment.h"

// Where the API key comes from and how a saved key is kept between runs.
// Every operation reads the environment it is given and the store afresh; a
// keychain tool's time limit goes by the clock it is given. Failures are
// std::system_error for file trouble and KeyStoreError for the store's own
// refusals, for the calling command to classify, usually as a FileIO error.
namespace config {

// A refusal of the key store's own: a key it cannot hold, a keychain tool
// that failed, no home directory to keep the file in.
class KeyStoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The variable that gives the key when the command line does not.
inline constexpr std::string_view APIKeyVariable = "OXLEN_API_KEY";

enum class KeySource {
  Flag,   // the --api-key option
  Env,    // OXLEN_API_KEY
  Saved,  // the saved store (keychain or config file)
  None,   // no key anywhere
};

// "flag", "env", "saved" or "none", as written in JSON output.
std::string_view KeySourceName(KeySource source);

struct KeyResult {
  std::string Key;  // empty only when Source is None
  KeySource Source = KeySource::None;
};

// The key a command uses: the option value when non-empty, else OXLEN_API_KEY
// when non-empty, else the saved key. No key at all is not an error
// (Source None); only a failure to read the saved store is.
KeyResult ResolveAPIKey(const std::string& optionValue,
                        const platform::Environment& environment = platform::ProcessEnvironment(),
                        const platform::Clock& clock = platform::SteadyClock());

// The saved key, empty when none is saved.
std::string LoadSavedAPIKey(const platform::Environment& environment = platform::ProcessEnvironment(),
                            const platform::Clock& clock = platform::SteadyClock());

// Saves the key to the keychain where it is in use, else to the config file.
// Throws for an empty key ("api key is empty") and for a key the config file
// cannot hold unchanged (one with a line break, or ending in a double quote);
// an existing file is then left as it was.
void SaveAPIKey(const std::string& key, const platform::Environment& environment = platform::ProcessEnvironment(),
                const platform::Clock& clock = platform::SteadyClock());

// Removes the saved key from the keychain (always tried, failure ignored) and
// deletes the config file; no saved key is not an error.
void ClearAPIKey(const platform::Environment& environment = platform::ProcessEnvironment(),
                 const platform::Clock& clock = platform::SteadyClock());

// The config file: $OXLEN_CONFIG_DIR/config.yml, or ~/.config/oxlen/config.yml.
std::string ConfigPath(const platform::Environment& environment = platform::ProcessEnvironment());

}  // namespace config
