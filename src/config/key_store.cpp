#include "config/key_store.h"

#include <system_error>

#include "config/config.h"
#include "config/config_file.h"
#include "config/keychain.h"

namespace config {

bool Attempt(const std::function<void()>& operation) {
  try {
    operation();
    return true;
  } catch (const std::system_error&) {
  } catch (const KeyStoreError&) {
  }
  return false;
}

std::string LoadSavedKey(bool useKeychain, const platform::Environment& environment, const platform::Clock& clock) {
  if (useKeychain) {
    // Else the file, which may hold a key saved while the keychain was off.
    std::string key;
    if (Attempt([&] { key = LoadKeychain(clock); }) && !key.empty()) return key;
  }
  return ReadFileConfig(environment).APIKey;
}

void SaveKey(const std::string& key, bool useKeychain, const platform::Environment& environment,
             const platform::Clock& clock) {
  if (key.empty()) {
    throw KeyStoreError("api key is empty");
  }
  if (useKeychain) {
    if (Attempt([&] { SaveKeychain(key, clock); })) {
      Attempt([&] { RemoveFileConfig(environment); });
      return;
    }
    CheckFileCanHold(key);
    // An older key left in the keychain would still be read before the file
    // written below, so it goes; if that fails too, nothing more can be done.
    Attempt([&] { ClearKeychain(clock); });
  }
  SaveFileAPIKey(key, environment);
}

}  // namespace config
