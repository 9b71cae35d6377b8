#include "config/config.h"

#include <exception>
#include <stdexcept>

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
  try {
    ClearKeychain(clock);
  } catch (const std::exception&) {
  }
  RemoveFileConfig(environment);
}

std::string ConfigPath(const platform::Environment& environment) {
  std::string directory = environment.Get("OXLEN_CONFIG_DIR");
  if (!directory.empty()) {
    return platform::JoinPath({directory, "config.yml"});
  }
  return platform::JoinPath({platform::HomeDir(environment), ".config", "oxlen", "config.yml"});
}

std::string LoadSavedKey(bool useKeychain, const platform::Environment& environment, const platform::Clock& clock) {
  if (useKeychain) {
    try {
      std::string key = LoadKeychain(clock);
      if (!key.empty()) {
        return key;
      }
    } catch (const std::exception&) {
      // Falls back to the file, which may hold a key saved while the keychain was off.
    }
  }
  return ReadFileConfig(environment).APIKey;
}

void SaveKey(const std::string& key, bool useKeychain, const platform::Environment& environment,
             const platform::Clock& clock) {
  if (key.empty()) {
    throw std::runtime_error("api key is empty");
  }
  if (useKeychain) {
    try {
      SaveKeychain(key, clock);
      try {
        RemoveFileConfig(environment);
      } catch (const std::exception&) {
      }
      return;
    } catch (const std::exception&) {
      CheckFileCanHold(key);
      // An older key left in the keychain would still be read before the file
      // written below, so it goes; if that fails too, nothing more can be done.
      try {
        ClearKeychain(clock);
      } catch (const std::exception&) {
      }
    }
  }
  SaveFileAPIKey(key, environment);
}

}  // namespace config
