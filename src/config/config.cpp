#include "config/config.h"

#include <exception>
#include <stdexcept>

#include "config/config_file.h"
#include "config/key_store.h"
#include "config/keychain.h"
#include "platform/environment.h"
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

KeyResult ResolveAPIKey(const std::string& optionValue) {
  if (!optionValue.empty()) {
    return KeyResult{optionValue, KeySource::Flag};
  }
  std::string fromEnvironment = platform::GetEnv("OXLEN_API_KEY");
  if (!fromEnvironment.empty()) {
    return KeyResult{fromEnvironment, KeySource::Env};
  }
  std::string saved = LoadSavedAPIKey();
  if (saved.empty()) {
    return KeyResult{std::string(), KeySource::None};
  }
  return KeyResult{saved, KeySource::Saved};
}

std::string LoadSavedAPIKey() { return LoadSavedKey(ShouldUseKeychain()); }

void SaveAPIKey(const std::string& key) { SaveKey(key, ShouldUseKeychain()); }

void ClearAPIKey() {
  // Tried whatever the keychain decision says, so that a key saved there while
  // it was in use goes too; where the tool is absent this fails, harmlessly.
  try {
    ClearKeychain();
  } catch (const std::exception&) {
  }
  RemoveFileConfig();
}

std::string ConfigPath() {
  std::string directory = platform::GetEnv("OXLEN_CONFIG_DIR");
  if (!directory.empty()) {
    return platform::JoinPath({directory, "config.yml"});
  }
  return platform::JoinPath({platform::HomeDir(), ".config", "oxlen", "config.yml"});
}

std::string LoadSavedKey(bool useKeychain) {
  if (useKeychain) {
    try {
      std::string key = LoadKeychain();
      if (!key.empty()) {
        return key;
      }
    } catch (const std::exception&) {
      // Falls back to the file, which may hold a key saved while the keychain was off.
    }
  }
  return ReadFileConfig().APIKey;
}

void SaveKey(const std::string& key, bool useKeychain) {
  if (key.empty()) {
    throw std::runtime_error("api key is empty");
  }
  if (useKeychain) {
    try {
      SaveKeychain(key);
      try {
        RemoveFileConfig();
      } catch (const std::exception&) {
      }
      return;
    } catch (const std::exception&) {
      CheckFileCanHold(key);
      // An older key left in the keychain would still be read before the file
      // written below, so it goes; if that fails too, nothing more can be done.
      try {
        ClearKeychain();
      } catch (const std::exception&) {
      }
    }
  }
  SaveFileAPIKey(key);
}

}  // namespace config
