#pragma once

#include <memory>
#include <string>

#include "cli/command.h"

namespace cmd {

// `key` with set, status and clear.
std::unique_ptr<cli::Command> NewKeyCmd();
std::unique_ptr<cli::Command> NewKeySetCmd();
std::unique_ptr<cli::Command> NewKeyStatusCmd();
std::unique_ptr<cli::Command> NewKeyClearCmd();

// `key set -`: one line of standard input, without its line end, hidden from
// output as soon as it is read. Throws a FileIO error when the read fails.
std::string ReadKeyFromStandardInput(const cli::Output& output);
// Saves apiKey in the local store.
void RunKeySet(const std::string& apiKey, const cli::Output& output);
// Prints where the API key comes from, as JSON on standard output.
void RunKeyStatus(const cli::Output& output);
// Removes the saved key.
void RunKeyClear(const cli::Output& output);

}  // namespace cmd
