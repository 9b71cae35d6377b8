#pragma once

// How the saved key moves between the keychain and the config file, with the
// keychain decision as an argument. The public operations pass
// ShouldUseKeychain(); tests pass either answer on any platform.

#include <string>

#include "platform/deadline.h"
#include "platform/environment.h"

namespace config {

std::string LoadSavedKey(bool useKeychain, const platform::Environment& environment = platform::ProcessEnvironment(),
                         const platform::Clock& clock = platform::SteadyClock());
void SaveKey(const std::string& key, bool useKeychain,
             const platform::Environment& environment = platform::ProcessEnvironment(),
             const platform::Clock& clock = platform::SteadyClock());

}  // namespace config
