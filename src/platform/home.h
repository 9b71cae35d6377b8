#pragma once

#include <stdexcept>
#include <string>

#include "platform/environment.h"

namespace platform {

// The current user's home directory: HOME in environment when it is non-empty, else the
// user's entry in the password database (the static program reads only the
// password file: UseOwnNameServices); on Windows %USERPROFILE%. Throws
// HomeNotFound when there is none.
std::string HomeDir(const Environment& environment = ProcessEnvironment());

class HomeNotFound : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace platform
