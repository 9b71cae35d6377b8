#pragma once

// How the saved key moves between the keychain and the config file, with the
// keychain decision as an argument. The public operations pass
// shouldUseKeychain(); tests pass either answer on any platform.

#include <string>

namespace config {

std::string loadSavedKey(bool useKeychain);
void saveKey(const std::string& key, bool useKeychain);

}  // namespace config
