#pragma once

#include <optional>
#include <string>

namespace platform {

// The value of an environment variable, or nullopt when it is not set at all.
std::optional<std::string> LookupEnv(const std::string& name);

// The value of an environment variable; empty when unset or set to "".
std::string GetEnv(const std::string& name);

// Where a run reads its variables: the process environment, or in a test a
// table of its own, so that the test sets variables without changing the
// process's.
class Environment {
 public:
  virtual ~Environment() = default;
  // The value, or nullopt when the variable is not set at all.
  virtual std::optional<std::string> Lookup(const std::string& name) const = 0;
  // The value; empty when unset or set to "".
  std::string Get(const std::string& name) const { return Lookup(name).value_or(std::string()); }
};

// The process environment, read through LookupEnv at each call.
const Environment& ProcessEnvironment();

// Changing the process environment is for tests only: the program itself reads
// its environment and never writes it.
void SetEnv(const std::string& name, const std::string& value);
void UnsetEnv(const std::string& name);

}  // namespace platform
