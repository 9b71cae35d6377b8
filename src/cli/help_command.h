#pragma once

#include "cli/command.h"

namespace cli {

// Adds the `help` command to a root with children, unless it has one.
void AddHelpCommand(Command& root);

}  // namespace cli
