#pragma once

#include <string>
#include <vector>

#include "cli/option.h"

namespace cli {

struct ParsedWords {
  // The non-option words in their order, including every word after "--".
  std::vector<std::string> Positionals;
  // "-h" or "--help" was given although the set has no such option.
  bool HelpRequested = false;
};

// Reads option words against options, setting each option's variable.
// Long options as --name, --name=value or --name value; one-letter options as
// -n value, -nvalue or -n=value; switches grouped after one dash. Options and
// positional words may be interleaved; "--" ends the options; a lone "-" is
// positional. Throws ParseError with the message for the user.
ParsedWords ParseOptionWords(const OptionSet& options, const std::vector<std::string>& words);

}  // namespace cli
