#pragma once

#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/completion.h"

namespace cli {

// The hidden command through which completion scripts ask for candidates,
// and its name when descriptions are off.
inline constexpr const char* CompletionRequestName = "__complete";
inline constexpr const char* CompletionRequestNoDescName = "__completeNoDesc";

// Adds the hidden request command to a root with children, unless it has one.
void AddCompletionRequestCommand(Command& root);

// Candidates for the last word of args (the words typed so far), as the
// request command finds them; none when the typed words do not lead anywhere.
Completions CollectCompletions(Command& root, const std::vector<std::string>& args);

// The names of the set bits joined by ", ", or "ShellCompDirectiveDefault".
std::string DirectiveNames(unsigned directive);

}  // namespace cli
