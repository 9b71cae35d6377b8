#pragma once

// How the saved key moves between the keychain and the config file, with the
// keychain decision as an argument. The public operations pass
// ShouldUseKeychain(); tests pass either answer on any platform.

#include <functional>
#include <string>

#include "platform/deadline.h"
#include "platform/environment.h"

namespace config {

// Runs one step of the store that may fail without stopping the operation:
// true when it succeeded, false when it failed as the store's steps fail
// (std::system_error, KeyStoreError), which is then let go. Any other
// failure, running out of memory among them, passes.
bool Attempt(const std::function<void()>& operation);

std::string LoadSavedKey(bool useKeychain, const platform::Environment& environment = platform::ProcessEnvironment(),
                         const platform::Clock& clock = platform::SteadyClock());
void SaveKey(const std::string& key, bool useKeychain,
             const platform::Environment& environment = platform::ProcessEnvironment(),
             const platform::Clock& clock = platform::SteadyClock());

}  // namespace config
