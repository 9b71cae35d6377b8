#include "cmd/key.h"

#include <stdexcept>

namespace cmd {

std::unique_ptr<cli::Command> newKeyCmd() {
  auto key = std::make_unique<cli::Command>("key", "Manage the local Oxlen API key");
  key->Add(newKeySetCmd());
  key->Add(newKeyStatusCmd());
  key->Add(newKeyClearCmd());
  return key;
}

std::unique_ptr<cli::Command> newKeySetCmd() {
  auto set = std::make_unique<cli::Command>("set <api-key>", "Save an Oxlen API key locally");
  set->Args = cli::ArgRule::Exact(1);
  set->Run = [](const cli::Invocation& invocation) { runKeySet(invocation.args.front()); };
  return set;
}

std::unique_ptr<cli::Command> newKeyStatusCmd() {
  auto status = std::make_unique<cli::Command>("status", "Show whether an Oxlen API key is configured");
  status->Run = [](const cli::Invocation&) { runKeyStatus(); };
  return status;
}

std::unique_ptr<cli::Command> newKeyClearCmd() {
  auto clear = std::make_unique<cli::Command>("clear", "Remove the saved Oxlen API key");
  clear->Run = [](const cli::Invocation&) { runKeyClear(); };
  return clear;
}

void runKeySet(const std::string& /*apiKey*/) { throw std::runtime_error("oxlen key set is not available yet"); }

void runKeyStatus() { throw std::runtime_error("oxlen key status is not available yet"); }

void runKeyClear() { throw std::runtime_error("oxlen key clear is not available yet"); }

}  // namespace cmd
