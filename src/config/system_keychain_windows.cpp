#include "config/system_keychain.h"

namespace config {

// The key stays in the config file until a credential store is written for Windows.
bool SystemHasKeychain() { return false; }

}  // namespace config
