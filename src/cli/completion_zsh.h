#pragma once

#include <string>

namespace cli {

class Command;

// The completion script for zsh. It asks the program for candidates through the
// hidden request command ("__complete", or "__completeNoDesc" when
// descriptions are off) and honours its candidate lines and directive bits.
std::string ZshCompletionScript(const Command& root, bool descriptions);

}  // namespace cli
