#include "config/system_keychain.h"

namespace config {

// Other POSIX systems have no keychain the `security` tool reaches.
bool SystemHasKeychain() { return false; }

}  // namespace config
