#include "config/config.h"
#include "config/keychain.h"

namespace config {

namespace {

// The key stays in the config file until a credential store is written for Windows.
[[noreturn]] void noKeychain() { throw KeyStoreError("no keychain on this system"); }

}  // namespace

bool ShouldUseKeychain(const platform::Environment&) { return false; }

void SaveKeychain(const std::string&, const platform::Clock&) { noKeychain(); }

std::string LoadKeychain(const platform::Clock&) { noKeychain(); }

void ClearKeychain(const platform::Clock&) { noKeychain(); }

}  // namespace config
