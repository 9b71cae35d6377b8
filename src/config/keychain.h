#pragma once

// The keychain store, reached through the `security` tool on PATH where a
// keychain can be in use (keychain_posix.cpp); Windows has none, and there
// every operation fails at once (keychain_windows.cpp). Internal to the
// config module. Failures are std::system_error (the tool could not be run,
// or outlived its limit) or KeyStoreError.

#include <chrono>
#include <string>

#include "platform/deadline.h"
#include "platform/environment.h"

namespace config {

// How long the tool may take for one call before it is killed; a keychain
// that waits for somebody (a locked keychain's prompt) must not hold the
// command forever. The waits go by the clock given to each operation.
inline constexpr std::chrono::seconds KeychainToolLimit{5};

// Whether the saved key lives in the keychain: never with OXLEN_NO_KEYCHAIN
// set to exactly "1" or with OXLEN_CONFIG_DIR set, else when SystemHasKeychain().
bool ShouldUseKeychain(const platform::Environment& environment = platform::ProcessEnvironment());

// Stores the key and reads it back; throws when the tool fails, is absent, or
// the keychain does not return the same key. The key is handed over on the
// tool's standard input, never in its argument vector.
void SaveKeychain(const std::string& key, const platform::Clock& clock = platform::SteadyClock());

// The stored key with white space trimmed; throws when the tool fails or is absent.
// Each operation throws platform::ProcessTimedOut when the tool outlives
// KeychainToolLimit; it is killed and reaped first.
std::string LoadKeychain(const platform::Clock& clock = platform::SteadyClock());

// Deletes the entry; throws when the tool fails or is absent.
void ClearKeychain(const platform::Clock& clock = platform::SteadyClock());

}  // namespace config
