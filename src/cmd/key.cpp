#include "cmd/key.h"

#include <exception>

#include "clierrors/clierrors.h"
#include "cmd/output.h"
#include "cmd/service.h"
#include "config/config.h"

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
  set->Run = [](const cli::Invocation& invocation) { runKeySet(invocation.args.front(), invocation.output); };
  return set;
}

std::unique_ptr<cli::Command> newKeyStatusCmd() {
  auto status = std::make_unique<cli::Command>("status", "Show whether an Oxlen API key is configured");
  status->Run = [](const cli::Invocation& invocation) { runKeyStatus(invocation.output); };
  return status;
}

std::unique_ptr<cli::Command> newKeyClearCmd() {
  auto clear = std::make_unique<cli::Command>("clear", "Remove the saved Oxlen API key");
  clear->Run = [](const cli::Invocation& invocation) { runKeyClear(invocation.output); };
  return clear;
}

void runKeySet(const std::string& apiKey, const cli::Output& output) {
  hideAPIKey(output, apiKey);
  try {
    config::SaveAPIKey(apiKey);
  } catch (const std::exception& error) {
    throw clierrors::FileIO(error.what());
  }
  printProgress(output, "Oxlen API key saved");
}

void runKeyStatus(const cli::Output& output) {
  const config::KeyResult key = resolveKey(output);
  printJSON(output, [&](json::Writer& w) {
    w.beginObject();
    w.key("ok");
    w.boolean(true);
    w.key("source");
    w.string(config::KeySourceName(key.Source));
    w.key("status");
    w.string(key.Key.empty() ? "missing" : "configured");
    w.endObject();
  });
}

void runKeyClear(const cli::Output& output) {
  try {
    config::ClearAPIKey();
  } catch (const std::exception& error) {
    throw clierrors::FileIO(error.what());
  }
  printProgress(output, "Saved Oxlen API key cleared");
}

}  // namespace cmd
