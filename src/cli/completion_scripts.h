#pragma once

#include <string>

namespace cli {

class Command;

// Completion scripts for each shell. Each script asks the program for
// candidates through the hidden request command ("__complete", or
// "__completeNoDesc" when descriptions are off) and honours its candidate
// lines and directive bits.
std::string BashCompletionScript(const Command& root, bool descriptions);
std::string ZshCompletionScript(const Command& root, bool descriptions);
std::string FishCompletionScript(const Command& root, bool descriptions);
std::string PowerShellCompletionScript(const Command& root, bool descriptions);

}  // namespace cli
