#pragma once

#include <string>
#include <string_view>

namespace cli {

class Command;

// Fills a completion script template: @NAME@ becomes the root's name (the
// program the script completes and calls), @FUNC@ that name with every
// character outside [A-Za-z0-9_] turned into '_' (for shell function and
// variable names), and @REQUEST@ the request command to call, with or without
// descriptions.
std::string FillCompletionTemplate(std::string_view text, const Command& root, bool descriptions);

}  // namespace cli
