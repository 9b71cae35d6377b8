#pragma once

#include <string>
#include <vector>

#include "cli/completion.h"

namespace cli {

// For an option whose value is one of a fixed set: offers the values that
// start with the partial word, and no file names.
CompletionFunc ValueCandidates(std::vector<std::string> values);

// For a command that takes one word from a fixed set: offers the values that
// start with the partial word while no word is given yet, and never file names.
CompletionFunc FirstArgCandidates(std::vector<std::string> values);

}  // namespace cli
