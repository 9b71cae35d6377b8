#pragma once

#include <string>
#include <vector>

#include "cli/command.h"

namespace cli {

inline constexpr const char* CompletionRequestName = "__complete";
inline constexpr const char* CompletionRequestNoDescName = "__completeNoDesc";

// Adds the `help` command to a root with children, unless it has one.
void AddHelpCommand(Command& root);

// Adds the `completion` group with its bash, zsh, fish and powershell
// children to a root with children, unless it has a `completion` command.
void AddCompletionCommand(Command& root);

// Adds the hidden command through which completion scripts ask for
// candidates to a root with children, unless it has one.
void AddCompletionRequestCommand(Command& root);

// Candidates for the last word of args (the words typed so far), as the
// request command finds them; none when the typed words do not lead anywhere.
Completions CollectCompletions(Command& root, const std::vector<std::string>& args);

}  // namespace cli
