#pragma once

#include <optional>
#include <string>

namespace platform {

// The value of an environment variable, or nullopt when it is not set at all.
std::optional<std::string> LookupEnv(const std::string& name);

// The value of an environment variable; empty when unset or set to "".
std::string GetEnv(const std::string& name);

// Changing the process environment is for tests only: the program itself reads
// its environment and never writes it.
void SetEnv(const std::string& name, const std::string& value);
void UnsetEnv(const std::string& name);

}  // namespace platform
