/*
 * Manages the locally saved API key through the set, status and clear subcommands. The two that
 * change the store turn its exceptions into FileIO errors and confirm on standard error, while
 * status reports as JSON on standard output.
 */
#include "cmd/key.h"

#include <exception>

#include "clierrors/clierrors.h"
#include "cmd/output.h"
#include "cmd/service.h"
#include "config/config.h"

namespace cmd {

std::unique_ptr<cli::Command> NewKeyCmd() {
  auto key = std::make_unique<cli::Command>("key", "Manage the local Oxlen API key");
  key->Add(NewKeySetCmd());
  key->Add(NewKeyStatusCmd());
  key->Add(NewKeyClearCmd());
  return key;
}

std::unique_ptr<cli::Command> NewKeySetCmd() {
  auto set = std::make_unique<cli::Command>("set <api-key>", "Save an Oxlen API key locally");
  // Exactly one word is required, which is what makes args.front() in Run valid.
  set->Args = cli::ArgRule::Exact(1);
  set->Run = [](const cli::Invocation& invocation) { RunKeySet(invocation.args.front(), invocation.output); };
  return set;
}

std::unique_ptr<cli::Command> NewKeyStatusCmd() {
  auto status = std::make_unique<cli::Command>("status", "Show whether an Oxlen API key is configured");
  status->Run = [](const cli::Invocation& invocation) { RunKeyStatus(invocation.output); };
  return status;
}

std::unique_ptr<cli::Command> NewKeyClearCmd() {
  auto clear = std::make_unique<cli::Command>("clear", "Remove the saved Oxlen API key");
  clear->Run = [](const cli::Invocation& invocation) { RunKeyClear(invocation.output); };
  return clear;
}

void RunKeySet(const std::string& apiKey, const cli::Output& output) {
  // Comes before the save, so a store error that quotes the key is already masked when it is
  // reported.
  HideAPIKey(output, apiKey);
  try {
    config::SaveAPIKey(apiKey);
  } catch (const std::exception& error) {
    throw clierrors::FileIO(error.what());
  }
  PrintProgress(output, "Oxlen API key saved");
}

void RunKeyStatus(const cli::Output& output) {
  // Looks the key up as a real run does, so --api-key or OXLEN_API_KEY counts here as well as the
  // saved key. ResolveKey raises FileIO itself, hence no try block.
  const config::KeyResult key = ResolveKey(output);
  PrintJSON(output, [&](json::Writer& w) {
    w.BeginObject();
    w.Key("ok");
    w.Boolean(true);
    w.Key("source");
    w.String(config::KeySourceName(key.Source));
    w.Key("status");
    // A missing key is still a successful report with "ok" true; only this word and the source
    // differ.
    w.String(key.Key.empty() ? "missing" : "configured");
    w.EndObject();
  });
}

void RunKeyClear(const cli::Output& output) {
  try {
    config::ClearAPIKey();
  } catch (const std::exception& error) {
    throw clierrors::FileIO(error.what());
  }
  PrintProgress(output, "Saved Oxlen API key cleared");
}

}  // namespace cmd
