#include "config/config.h"

#include "config/config_file.h"
#include "config/key_store.h"
#include "config/keychain.h"
#include "platform/files.h"
#include "platform/home.h"

namespace config {

std::string_view KeySourceName(KeySource source) {
  switch (source) {
    case KeySource::Flag:
      return "flag";
    case KeySource::Env:
      return "env";
    case KeySource::Saved:
      return "saved";
    case KeySource::None:
      break;
  }
  return "none";
}

KeyResult ResolveAPIKey(const std::string& optionValue, const platform::Environment& environment,
                        const platform::Clock& clock) {
  if (!optionValue.empty()) {
    return KeyResult{optionValue, KeySource::Flag};
  }
  std::string fromEnvironment = environment.Get(std::string(APIKeyVariable));
  if (!fromEnvironment.empty()) {
    return KeyResult{fromEnvironment, KeySource::Env};
  }
  std::string saved = LoadSavedAPIKey(environment, clock);
  if (saved.empty()) {
    return KeyResult{std::string(), KeySource::None};
  }
  return KeyResult{saved, KeySource::Saved};
}

std::string LoadSavedAPIKey(const platform::Environment& environment, const platform::Clock& clock) {
  return LoadSavedKey(ShouldUseKeychain(environment), environment, clock);
}

void SaveAPIKey(const std::string& key, const platform::Environment& environment, const platform::Clock& clock) {
  SaveKey(key, ShouldUseKeychain(environment), environment, clock);
}

void ClearAPIKey(const platform::Environment& environment, const platform::Clock& clock) {
  // Tried whatever the keychain decision says, so that a key saved there while
  // it was in use goes too; where the tool is absent this fails, harmlessly.
  Attempt([&] { ClearKeychain(clock); });
  RemoveFileConfig(environment);
}

std::string ConfigPath(const platform::Environment& environment) {
  std::string directory = environment.Get("OXLEN_CONFIG_DIR");
  if (!directory.empty()) {
    return platform::JoinPath({directory, "config.yml"});
  }
  std::string home;
  try {
    home = platform::HomeDir(environment);
  } catch (const platform::HomeNotFound& error) {
    throw KeyStoreError(error.what());  // no place for the file: the store's to refuse
  }
  return platform::JoinPath({home, ".config", "oxlen", "config.yml"});
}

}  // namespace config
