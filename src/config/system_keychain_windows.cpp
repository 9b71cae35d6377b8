#include "config/system_keychain.h"

namespace config {

// The key stays in the config file until a credential store is written for Windows.
bool systemHasKeychain() { return false; }

}  // namespace config
