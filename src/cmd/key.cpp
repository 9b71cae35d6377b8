#include "cmd/key.h"

#include <string_view>
#include <system_error>

#include "clierrors/clierrors.h"
#include "cmd/output.h"
#include "cmd/service.h"
#include "config/config.h"
#include "platform/standard_streams.h"

namespace cmd {

namespace {

// The word that asks key set to read the key from standard input.
constexpr std::string_view fromStandardInput = "-";

// The words that may be the key given to key set, each as the parser would
// quote it when it refuses it: every word but the options the command knows
// and their values, every word after "--", and of a one-dash word also what
// follows the switch letters at its head (the parser quotes the rest of the
// group).
std::vector<std::string> possibleKeys(const cli::Command& command, const std::vector<std::string>& words) {
  const cli::OptionSet options = command.MergedOptions();
  std::vector<std::string> found;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word == "--") {
      found.insert(found.end(), words.begin() + static_cast<std::ptrdiff_t>(i) + 1, words.end());
      break;
    }
    if (word.starts_with("--")) {
      const std::size_t equals = word.find('=');
      if (const cli::Option* option = options.Lookup(std::string_view(word).substr(2, equals - 2))) {
        if (!option->IsSwitch() && equals == std::string::npos) ++i;  // its value
        continue;
      }
      found.push_back(word);
      if (equals != std::string::npos) found.push_back(word.substr(0, equals));  // "unknown flag: --name"
      continue;
    }
    found.push_back(word);
    if (word.size() < 2 || word[0] != '-') continue;
    for (std::size_t letter = 1; letter < word.size(); ++letter) {
      const cli::Option* option = options.LookupShorthand(word[letter]);
      if (option == nullptr || !option->IsSwitch()) break;
      found.push_back("-" + word.substr(letter + 1));
    }
  }
  return found;
}

}  // namespace

std::unique_ptr<cli::Command> NewKeyCmd(const Session& session) {
  auto key = std::make_unique<cli::Command>("key", "Manage the local Oxlen API key");
  key->Add(NewKeySetCmd(session));
  key->Add(NewKeyStatusCmd(session));
  key->Add(NewKeyClearCmd(session));
  return key;
}

std::unique_ptr<cli::Command> NewKeySetCmd(const Session& session) {
  auto set = std::make_unique<cli::Command>("set <api-key>", "Save an Oxlen API key locally");
  set->Args = cli::ArgRule::Exact(1);
  set->BeforeParse = [](const cli::Command& command, const std::vector<std::string>& words, const cli::Output& output) {
    for (const std::string& word : possibleKeys(command, words)) HideAPIKey(output, word);
  };
  set->Run = [&session](const cli::Invocation& invocation) {
    if (invocation.Args.front() == fromStandardInput) {
      RunKeySet(session, ReadKeyFromStandardInput(session.Output));
      return;
    }
    RunKeySet(session, invocation.Args.front());
  };
  return set;
}

std::unique_ptr<cli::Command> NewKeyStatusCmd(const Session& session) {
  auto status = std::make_unique<cli::Command>("status", "Show whether an Oxlen API key is configured");
  status->Run = [&session](const cli::Invocation&) { RunKeyStatus(session); };
  return status;
}

std::unique_ptr<cli::Command> NewKeyClearCmd(const Session& session) {
  auto clear = std::make_unique<cli::Command>("clear", "Remove the saved Oxlen API key");
  clear->Run = [&session](const cli::Invocation&) { RunKeyClear(session); };
  return clear;
}

std::string ReadKeyFromStandardInput(const cli::Output& output) {
  std::string key;
  try {
    key = platform::ReadStandardInputLine();
  } catch (const std::system_error& error) {
    throw clierrors::FileIO(error.what());
  }
  HideAPIKey(output, key);
  return key;
}

void RunKeySet(const Session& session, const std::string& apiKey) {
  HideAPIKey(session.Output, apiKey);
  WithKeyStore([&] { config::SaveAPIKey(apiKey, session.Environment, session.Clock); });
  PrintProgress(session.Output, "Oxlen API key saved");
}

void RunKeyStatus(const Session& session) {
  const config::KeyResult key = ResolveKey(session);
  PrintJSON(session.Output, [&](json::Writer& w) {
    w.BeginObject();
    w.Member("ok", true);
    w.Member("source", config::KeySourceName(key.Source));
    w.Member("status", key.Key.empty() ? "missing" : "configured");
    w.EndObject();
  });
}

void RunKeyClear(const Session& session) {
  WithKeyStore([&] { config::ClearAPIKey(session.Environment, session.Clock); });
  PrintProgress(session.Output, "Saved Oxlen API key cleared");
}

}  // namespace cmd
