#pragma once

// How the saved key moves between the keychain and the config file, with the
// keychain decision as an argument. The public operations pass
// ShouldUseKeychain(); tests pass either answer on any platform.

#include <string>

namespace config {

std::string LoadSavedKey(bool useKeychain);
void SaveKey(const std::string& key, bool useKeychain);

}  // namespace config
