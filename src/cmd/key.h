#pragma once

#include <memory>
#include <string>

#include "cli/command.h"
#include "cmd/session.h"

namespace cmd {

// `key` with set, status and clear, run in session.
std::unique_ptr<cli::Command> NewKeyCmd(const Session& session);
std::unique_ptr<cli::Command> NewKeySetCmd(const Session& session);
std::unique_ptr<cli::Command> NewKeyStatusCmd(const Session& session);
std::unique_ptr<cli::Command> NewKeyClearCmd(const Session& session);

// `key set -`: one line of standard input, without its line end, hidden from
// output as soon as it is read. Throws a FileIO error when the read fails.
std::string ReadKeyFromStandardInput(const cli::Output& output);
// Saves apiKey in the local store.
void RunKeySet(const Session& session, const std::string& apiKey);
// Prints where the API key comes from, as JSON on standard output.
void RunKeyStatus(const Session& session);
// Removes the saved key.
void RunKeyClear(const Session& session);

}  // namespace cmd
