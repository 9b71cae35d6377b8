#include "cli/execute.h"

#include "cli/completion_command.h"
#include "cli/completion_request.h"
#include "cli/help.h"
#include "cli/help_command.h"
#include "cli/option_parser.h"
#include "cli/parse_error.h"
#include "cli/suggestions.h"
#include "text/quoting.h"

namespace cli {

namespace {

bool isSwitchNamed(const OptionSet& options, std::string_view name) {
  const Option* option = options.Lookup(name);
  return option != nullptr && option->IsSwitch();
}

bool isSwitchLettered(const OptionSet& options, char letter) {
  const Option* option = options.LookupShorthand(letter);
  return option != nullptr && option->IsSwitch();
}

// An option word whose value is the next word: "--name" or "-n" without "="
// naming anything but a switch.
bool takesNextWord(const OptionSet& options, const std::string& word) {
  // In "--name=value" the value is already inside the word, so the next word stays a candidate.
  if (word.find('=') != std::string::npos) {
    return false;
  }
  if (word.starts_with("--")) {
    return !isSwitchNamed(options, std::string_view(word).substr(2));
  }
  // Longer groups such as "-abc" and a lone "-" do not claim the next word.
  return word.size() == 2 && word[0] == '-' && !isSwitchLettered(options, word[1]);
}

// Where the words that may name commands stand, with options and their
// values passed over; the walk stops at "--".
std::vector<std::size_t> commandWordPositions(const Command& command, const std::vector<std::string>& words) {
  // Recomputed for each command on the path, since a child's merged options can differ from its
  // parent's.
  const OptionSet options = command.MergedOptions();
  std::vector<std::size_t> found;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word == "--") {
      break;
    }
    // The skipped value is not looked at, so in "--name -- sub" with a value-taking option the
    // "--" counts as the value and "sub" is still found.
    if (takesNextWord(options, word)) {
      ++i;
      continue;
    }
    if (!word.empty() && word[0] != '-') {
      found.push_back(i);
    }
  }
  return found;
}

// The words that may name commands, with options and their values left out.
std::vector<std::string> commandWords(const Command& command, const std::vector<std::string>& words) {
  std::vector<std::string> found;
  for (std::size_t i : commandWordPositions(command, words)) {
    found.push_back(words[i]);
  }
  return found;
}

// words without the first command word equal to name.
std::vector<std::string> withoutCommandWord(const Command& command, const std::vector<std::string>& words,
                                            const std::string& name) {
  // Going by position protects option values that equal the name: in "--name sub sub" the first
  // "sub" is a value, so the last one is removed and "--name sub" remains.
  for (std::size_t i : commandWordPositions(command, words)) {
    if (words[i] == name) {
      std::vector<std::string> rest(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(i));
      rest.insert(rest.end(), words.begin() + static_cast<std::ptrdiff_t>(i) + 1, words.end());
      return rest;
    }
  }
  return words;
}

std::vector<std::string> suggestionsFor(const Command& root, const std::string& typed) {
  std::vector<std::string> names;
  for (const auto& child : root.Children()) {
    if (child->IsAvailable()) {
      names.push_back(child->Name());
    }
  }
  return Suggest(typed, names);
}

void executeCommand(Command& command, const std::vector<std::string>& words, const Output& output) {
  command.AddHelpOptions();
  if (command.BeforeParse) command.BeforeParse(command, words, output);
  std::vector<std::string> positionals;
  if (command.DisableOptionParsing) {
    positionals = words;
  } else {
    ParsedWords parsed = ParseOptionWords(command.MergedOptions(), words);
    if (parsed.HelpRequested) {
      output.Courtesy(HelpPage(command));
      return;
    }
    positionals = std::move(parsed.Positionals);
  }
  if (command.HelpRequested()) {
    output.Courtesy(HelpPage(command));
    return;
  }
  if (!command.Version.empty() && command.VersionRequested()) {
    output.Courtesy(VersionLine(command));
    return;
  }
  if (!command.HasAction()) {
    output.Courtesy(HelpPage(command));
    return;
  }
  command.Args.Check(command, positionals);
  const Invocation invocation{command, positionals, output};
  for (const Command* at = &command; at != nullptr; at = at->Parent()) {
    if (at->PersistentPreRun) {
      at->PersistentPreRun(invocation);
      break;
    }
  }
  command.Run(invocation);
}

}  // namespace

FoundCommand FindCommand(Command& root, const std::vector<std::string>& words) {
  Command* current = &root;
  std::vector<std::string> rest = words;
  for (;;) {
    const std::vector<std::string> names = commandWords(*current, rest);
    if (names.empty()) {
      break;
    }
    Command* next = current->FindChild(names.front());
    if (next == nullptr) {
      break;
    }
    // Keeps the word as typed, which may differ from the child's name.
    next->SetCalledAs(names.front());
    rest = withoutCommandWord(*current, rest, names.front());
    current = next;
  }
  // The root is still current here only if no child matched. Below the root, leftover words stay
  // in rest for the command's argument rule.
  if (current->Parent() == nullptr && current->Args.GetKind() == ArgRule::Kind::Unset && !current->Children().empty()) {
    const std::vector<std::string> stray = commandWords(*current, rest);
    if (!stray.empty()) {
      throw ParseError("unknown command " + text::Quote(stray.front()) + " for " + text::Quote(current->Path()) +
                       SuggestionText(suggestionsFor(*current, stray.front())));
    }
  }
  return {*current, std::move(rest)};
}

void Execute(Command& root, const std::vector<std::string>& args, const Output& output) {
  AddHelpCommand(root);
  AddCompletionCommand(root);
  AddCompletionRequestCommand(root);
  FoundCommand found = FindCommand(root, args);
  executeCommand(found.Command, found.Rest, output);
  // A result whose end was kept back by the gate is complete only once written.
  output.Flush();
}

}  // namespace cli
