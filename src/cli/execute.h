#pragma once

#include <string>
#include <vector>

#include "cli/command.h"

namespace cli {

// Runs one command line (the words after the program name) over the tree
// under root: adds the help, completion and completion request commands
// (once; a second run finds them in place), finds the command,
// shows its BeforeParse hook the words, reads its options, answers help and version requests (and groups called
// alone) with the help page, checks the positional words and runs the action.
// Parser failures throw ParseError; an action's exceptions pass unchanged.
// Nothing is written for a failure.
void Execute(Command& root, const std::vector<std::string>& args, const Output& output);

struct FoundCommand {
  cli::Command& Command;
  // The words the walk did not consume, in their order.
  std::vector<std::string> Rest;
};

// Walks from root along the command words, skipping option words and the
// value after an option that takes one (an option unknown to the current
// command counts as one that does). Stops at the first word that names no
// child, at "--", or when the words run out. Throws ParseError when the walk
// ends at a root with children, without an argument rule, and a command word
// remains.
FoundCommand FindCommand(Command& root, const std::vector<std::string>& words);

}  // namespace cli
