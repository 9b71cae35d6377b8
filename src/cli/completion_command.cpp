#include "cli/completion_command.h"

#include <memory>

#include "cli/completion_bash.h"
#include "cli/completion_fish.h"
#include "cli/completion_powershell.h"
#include "cli/completion_zsh.h"

namespace cli {

namespace {

using ScriptGenerator = std::string (*)(const Command& root, bool descriptions);

struct Shell {
  const char* Name;
  ScriptGenerator Generator;
  // How to load the script; %s stands for the root's name.
  const char* Loading;
};

// A new row is enough to add a shell: the name becomes the subcommand's name and part of its help
// texts. The loading text may use "%s" any number of times, but no other placeholder is filled in.
constexpr Shell shells[] = {
    {"bash", BashCompletionScript,
     "The script needs bash 4 or later; the bash-completion package is not needed.\n\n"
     "To load completions in the current shell session:\n\n"
     "\tsource <(%s completion bash)\n\n"
     "To load completions in every new session, add that line to ~/.bashrc, or,\n"
     "where the bash-completion package is installed, run once:\n\n"
     "\t%s completion bash > /etc/bash_completion.d/%s\n\n"
     "Completions take effect in shells started after that.\n"},
    {"zsh", ZshCompletionScript,
     "Completion must be enabled in zsh; if it is not, run once:\n\n"
     "\techo \"autoload -U compinit; compinit\" >> ~/.zshrc\n\n"
     "To load completions in the current shell session:\n\n"
     "\tsource <(%s completion zsh)\n\n"
     "To load completions in every new session, run once:\n\n"
     "\t%s completion zsh > \"${fpath[1]}/_%s\"\n\n"
     "Completions take effect in shells started after that.\n"},
    {"fish", FishCompletionScript,
     "To load completions in the current shell session:\n\n"
     "\t%s completion fish | source\n\n"
     "To load completions in every new session, run once:\n\n"
     "\t%s completion fish > ~/.config/fish/completions/%s.fish\n\n"
     "Completions take effect in shells started after that.\n"},
    {"powershell", PowerShellCompletionScript,
     "To load completions in the current shell session:\n\n"
     "\t%s completion powershell | Out-String | Invoke-Expression\n\n"
     "To load completions in every new session, add the output of the command\n"
     "above to your PowerShell profile.\n"},
};

// Makes a single pass, so a "%s" inside the name itself is not expanded again. With "app", "%s
// completion fish | source" becomes "app completion fish | source". Looking at `p[1]` stays in
// bounds because `p[0]` is not the terminating zero.
std::string fillName(const char* text, const std::string& name) {
  std::string out;
  for (const char* p = text; *p != '\0'; ++p) {
    if (p[0] == '%' && p[1] == 's') {
      out += name;
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

// The commands using this take no positional words, so the shell should not suggest file names for
// them either.
Completions noFileCompletions(const CompletionRequest&) { return {{}, DirectiveNoFileComp}; }

std::unique_ptr<Command> newShellCommand(const Shell& shell, const std::string& rootName) {
  const std::string name = shell.Name;
  auto command = std::make_unique<Command>(
      name, "Generate the autocompletion script for " + name,
      "Generate the autocompletion script for the " + name + " shell.\n\n" + fillName(shell.Loading, rootName));
  command->Args = ArgRule::None();
  command->ArgCompletions = noFileCompletions;
  auto noDescriptions = std::make_shared<bool>(false);
  command->LocalOptions().Switch(noDescriptions.get(), "no-descriptions", false, "disable completion descriptions");
  command->Run = [noDescriptions, generator = shell.Generator](const Invocation& invocation) {
    // A script cut short by a full disk would be installed broken: its loss is a failure.
    invocation.Output.Result(generator(invocation.Command.Root(), !*noDescriptions));
  };
  return command;
}

}  // namespace

void AddCompletionCommand(Command& root) {
  // `FindChild` also looks at aliases, so a command that merely has "completion" as an alias
  // prevents the group from being added.
  if (root.Children().empty() || root.FindChild("completion") != nullptr) {
    return;
  }
  const std::string rootName = root.Name();
  auto completion = std::make_unique<Command>(
      "completion", "Generate the autocompletion script for the specified shell",
      "Generate the autocompletion script for " + rootName +
          " for the specified shell.\nSee each sub-command's help for details on how to use the generated script.\n");
  completion->Args = ArgRule::None();
  completion->ArgCompletions = noFileCompletions;
  // The group gets no action of its own and counts as available through these children.
  for (const Shell& shell : shells) {
    completion->Add(newShellCommand(shell, rootName));
  }
  root.Add(std::move(completion));
}

}  // namespace cli
