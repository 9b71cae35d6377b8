#pragma once

// Whether this system has a keychain the key store may use: one source per
// system, chosen by its suffix. Internal to the config module.

namespace config {

bool SystemHasKeychain();

}  // namespace config
