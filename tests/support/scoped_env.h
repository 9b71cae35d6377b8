#pragma once

#include <optional>
#include <string>

#include "platform/environment.h"

// Sets (a value) or removes (nullopt) an environment variable for one test and
// puts the old state back afterwards.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::optional<std::string>& value)
      : name_(std::move(name)), previous_(platform::LookupEnv(name_)) {
    Apply(value);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv() { Apply(previous_); }

 private:
  void Apply(const std::optional<std::string>& value) {
    if (value) {
      platform::SetEnv(name_, *value);
    } else {
      platform::UnsetEnv(name_);
    }
  }

  std::string name_;
  std::optional<std::string> previous_;
};
