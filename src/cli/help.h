#pragma once

#include <string>

#include "cli/command.h"

namespace cli {

// The description (long text, else short text) and, for a command with an
// action or children, its usage block.
std::string HelpPage(const Command& command);

// "Usage:" and the sections below it: use lines, aliases, available
// commands, own and inherited options, closing hint; ends in a newline.
std::string UsageBlock(const Command& command);

// One line per option, ordered by name, help texts aligned in one column.
std::string OptionUsages(const OptionSet& options);

// "<root name> version <version>\n".
std::string VersionLine(const Command& root);

}  // namespace cli
