#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/environment.h"

namespace support {

// The variables a test gives, and no others: a run in process reads these
// instead of the process environment, which stays as it is.
class FixedEnvironment final : public platform::Environment {
 public:
  FixedEnvironment() = default;
  explicit FixedEnvironment(std::map<std::string, std::string> variables) : variables_(std::move(variables)) {}

  std::optional<std::string> Lookup(const std::string& name) const override {
    const auto found = variables_.find(name);
    if (found == variables_.end()) return std::nullopt;
    return found->second;
  }
  void Set(const std::string& name, std::string value) { variables_[name] = std::move(value); }

 private:
  std::map<std::string, std::string> variables_;
};

}  // namespace support
