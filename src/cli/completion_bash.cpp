#include "cli/builtin_commands.h"
#include "cli/command.h"
#include "cli/completion_scripts.h"

namespace cli {

// Placeholder until the full bash script is written: it names the request
// command the script will call.
std::string BashCompletionScript(const Command& root, bool descriptions) {
  const std::string request = descriptions ? CompletionRequestName : CompletionRequestNoDescName;
  return "# bash completion for " + root.Name() + "\n# candidates: " + root.Name() + " " + request + " <words>\n";
}

}  // namespace cli
