#include "config/system_keychain.h"

namespace config {

// Other POSIX systems have no keychain the `security` tool reaches.
bool systemHasKeychain() { return false; }

}  // namespace config
