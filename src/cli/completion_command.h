#pragma once

#include "cli/command.h"

namespace cli {

// Adds the `completion` group with its bash, zsh, fish and powershell
// children to a root with children, unless it has a `completion` command.
void AddCompletionCommand(Command& root);

}  // namespace cli
