#pragma once

#include <string>

#include "platform/environment.h"

namespace platform {

// The current user's home directory: HOME in environment when it is non-empty, else the
// user's entry in the password database (the static program reads only the
// password file: UseOwnNameServices); on Windows %USERPROFILE%. Throws
// std::runtime_error when there is none.
std::string HomeDir(const Environment& environment = ProcessEnvironment());

}  // namespace platform
