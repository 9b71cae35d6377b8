#pragma once

// Whether this POSIX system has a keychain the key store may use: one source
// per system, chosen by its suffix (Windows has no keychain store at all).
// Internal to the config module.

namespace config {

bool SystemHasKeychain();

}  // namespace config
