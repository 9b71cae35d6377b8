/*
 * Reads and changes the process environment through the C library, keeping an unset variable apart
 * from one set to the empty string.
 */
#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "platform/environment.h"

namespace platform {

std::optional<std::string> LookupEnv(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) {
    return std::nullopt;
  }
  // Copied at once, since a later setenv or unsetenv may invalidate the pointer that getenv
  // returned.
  return std::string(value);
}

std::string GetEnv(const std::string& name) { return LookupEnv(name).value_or(std::string()); }

void SetEnv(const std::string& name, const std::string& value) {
  if (::setenv(name.c_str(), value.c_str(), 1) != 0) {
    throw std::system_error(errno, std::generic_category(), "setenv " + name);
  }
}

void UnsetEnv(const std::string& name) {
  if (::unsetenv(name.c_str()) != 0) {
    throw std::system_error(errno, std::generic_category(), "unsetenv " + name);
  }
}

}  // namespace platform
