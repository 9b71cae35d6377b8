#include "platform/environment.h"

namespace platform {

namespace {

class ProcessVariables final : public Environment {
 public:
  std::optional<std::string> Lookup(const std::string& name) const override { return LookupEnv(name); }
};

}  // namespace

const Environment& ProcessEnvironment() {
  // Holds no state: every run of the process may share it.
  static const ProcessVariables environment;
  return environment;
}

}  // namespace platform
