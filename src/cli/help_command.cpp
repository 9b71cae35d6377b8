#include "cli/help_command.h"

#include "cli/completion_request.h"
#include "cli/execute.h"
#include "cli/help.h"
#include "cli/parse_error.h"
#include "text/quoting.h"

namespace cli {

namespace {

void showHelpTopic(const Invocation& invocation) {
  Command& root = invocation.Command.Root();
  Command* topic = nullptr;
  try {
    topic = &FindCommand(root, invocation.Args).Command;
  } catch (const ParseError&) {
    // Words that lead nowhere are reported as an unknown topic below.
  }
  // The completion request is plumbing for the scripts, not a topic.
  if (topic == nullptr || topic->Name() == CompletionRequestName) {
    invocation.Output.Notice("Unknown help topic " + text::QuoteListBackquoted(invocation.Args) + "\n" +
                             UsageBlock(root));
    return;
  }
  topic->AddHelpOptions();
  invocation.Output.Courtesy(HelpPage(*topic));
}

// Candidates for the words of a help topic: the children of the command the
// words so far lead to.
Completions completeHelpTopic(const CompletionRequest& request) {
  Completions result;
  result.Directive = DirectiveNoFileComp;
  Command* command = nullptr;
  try {
    command = &FindCommand(request.Command.Root(), request.Args).Command;
  } catch (const ParseError&) {
    return result;
  }
  for (const Command* child : command->SortedChildren()) {
    if ((child->IsAvailable() || child->IsHelpCommand) && child->Name().starts_with(request.ToComplete)) {
      result.Candidates.push_back(child->Name() + "\t" + child->Short);
    }
  }
  return result;
}

}  // namespace

void AddHelpCommand(Command& root) {
  if (root.Children().empty()) {
    return;
  }
  for (const auto& child : root.Children()) {
    if (child->IsHelpCommand) {
      return;
    }
  }
  auto help = std::make_unique<Command>("help [command]", "Help about any command",
                                        "Help provides help for any command in the application.\nSimply type " +
                                            root.Name() + " help [path to command] for full details.");
  help->IsHelpCommand = true;
  help->Run = showHelpTopic;
  help->ArgCompletions = completeHelpTopic;
  root.Add(std::move(help));
}

}  // namespace cli
