#include "config/system_keychain.h"

namespace config {

bool systemHasKeychain() { return true; }

}  // namespace config
