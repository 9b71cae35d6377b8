/*
 * Answers yes on macOS, so the key store may use the keychain.
 */
#include "config/system_keychain.h"

namespace config {

bool SystemHasKeychain() { return true; }

}  // namespace config
