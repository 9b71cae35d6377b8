#pragma once

#include <string>

namespace cli {

class Command;

// The completion script for bash. It asks the program for candidates through the
// hidden request command ("__complete", or "__completeNoDesc" when
// descriptions are off) and honours its candidate lines and directive bits.
std::string BashCompletionScript(const Command& root, bool descriptions);

}  // namespace cli
