#pragma once

// The keychain store, reached through the `security` tool on PATH. Internal
// to the config module.

#include <string>

namespace config {

// Whether the saved key lives in the keychain: never with OXLEN_NO_KEYCHAIN
// set to exactly "1" or with OXLEN_CONFIG_DIR set, else when SystemHasKeychain().
bool ShouldUseKeychain();

// Stores the key and reads it back; throws when the tool fails, is absent, or
// the keychain does not return the same key. The key is handed over on the
// tool's standard input, never in its argument vector.
void SaveKeychain(const std::string& key);

// The stored key with white space trimmed; throws when the tool fails or is absent.
std::string LoadKeychain();

// Deletes the entry; throws when the tool fails or is absent.
void ClearKeychain();

}  // namespace config
