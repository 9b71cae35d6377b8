#pragma once

#include <memory>
#include <string>

#include "cli/command.h"

namespace cmd {

// `key` with set, status and clear.
std::unique_ptr<cli::Command> newKeyCmd();
std::unique_ptr<cli::Command> newKeySetCmd();
std::unique_ptr<cli::Command> newKeyStatusCmd();
std::unique_ptr<cli::Command> newKeyClearCmd();

// Saves apiKey in the local store.
void runKeySet(const std::string& apiKey, const cli::Output& output);
// Prints where the API key comes from, as JSON on standard output.
void runKeyStatus(const cli::Output& output);
// Removes the saved key.
void runKeyClear(const cli::Output& output);

}  // namespace cmd
