#include "cli/completion_request.h"

#include <optional>

#include "cli/execute.h"
#include "cli/option_parser.h"
#include "cli/parse_error.h"
#include "cli/value_readers.h"
#include "platform/environment.h"
#include "text/ascii_case.h"
#include "text/trimming.h"

namespace cli {

namespace {

constexpr unsigned directiveLimit = 64;

bool looksLikeOption(const std::string& word) {
  return (word.size() >= 3 && word.starts_with("--")) || (word.size() >= 2 && word[0] == '-' && word[1] != '-');
}

Option* findOption(const Command& command, const std::string& name) {
  const OptionSet options = command.MergedOptions();
  if (name.size() == 1) {
    return options.LookupShorthand(name[0]);
  }
  return options.Lookup(name);
}

// Whether the partial word is the value of an option: "--name=par", "-n=par",
// or a partial word after an option word that takes a value.
struct OptionValueCompletion {
  cli::Option* Option = nullptr;
  std::vector<std::string> Args;
  std::string ToComplete;
  bool UnknownOption = false;
};

OptionValueCompletion checkOptionValueCompletion(const Command& command, const std::vector<std::string>& args,
                                                 const std::string& lastWord) {
  OptionValueCompletion result{nullptr, args, lastWord, false};
  if (command.DisableOptionParsing) {
    return result;
  }
  std::string name;
  bool joinedValue = false;
  if (!lastWord.empty() && lastWord[0] == '-') {
    const std::size_t equals = lastWord.find('=');
    if (equals == std::string::npos) {
      return result;  // an option name being typed
    }
    name = lastWord.starts_with("--") ? lastWord.substr(2, equals - 2) : lastWord.substr(equals - 1, 1);
    result.ToComplete = lastWord.substr(equals + 1);
    joinedValue = true;
  }
  if (name.empty() && !args.empty()) {
    const std::string& previous = args.back();
    if (looksLikeOption(previous) && previous.find('=') == std::string::npos) {
      name = previous.starts_with("--") ? previous.substr(2) : previous.substr(previous.size() - 1);
      result.Args.pop_back();
    }
  }
  if (name.empty()) {
    return result;
  }
  Option* option = findOption(command, name);
  if (option == nullptr) {
    result.Args = args;
    result.ToComplete = lastWord;
    result.UnknownOption = true;
    return result;
  }
  if (!joinedValue && option->IsSwitch()) {
    // A switch takes no separate value: the partial word is a positional word.
    result.Args = args;
    return result;
  }
  result.Option = option;
  return result;
}

bool helpOrVersionGiven(const Command& command) {
  const OptionSet options = command.MergedOptions();
  const Option* version = options.Lookup("version");
  const Option* help = options.Lookup("help");
  return (version != nullptr && version->Changed()) || (help != nullptr && help->Changed());
}

void addOptionNames(const Option& option, const std::string& toComplete, std::vector<std::string>& out) {
  const std::string longName = "--" + option.Name();
  if (longName.starts_with(toComplete)) {
    out.push_back(longName + "\t" + option.Help());
  }
  if (option.Shorthand() != '\0') {
    const std::string shortName = std::string("-") + option.Shorthand();
    if (shortName.starts_with(toComplete)) {
      out.push_back(shortName + "\t" + option.Help());
    }
  }
}

bool ownNonPersistentOptionGiven(const Command& command) {
  const OptionSet own = command.OwnOptions();
  for (const auto& option : own.All()) {
    if (option->Changed() && command.PersistentOptions().Lookup(option->Name()) == nullptr) {
      return true;
    }
  }
  return false;
}

std::string upperSnake(const std::string& text) {
  std::string out = text::ASCIIUpper(text);
  for (char& c : out) {
    if (c == '-') {
      c = '_';
    }
  }
  return out;
}

bool descriptionsWanted(const Command& request) {
  if (request.CalledAs() == CompletionRequestNoDescName) {
    return false;
  }
  const std::optional<std::string> setting =
      platform::LookupEnv(upperSnake(request.Root().Name()) + "_COMPLETION_DESCRIPTIONS");
  bool wanted = true;
  if (setting && TryReadSwitch(*setting, wanted)) {
    return wanted;
  }
  return true;
}

// The command the words typed before the partial one lead to, and the words left for it.
std::optional<FoundCommand> findTypedCommand(Command& root, const std::vector<std::string>& typed) {
  try {
    return FindCommand(root, typed);
  } catch (const ParseError&) {
    return std::nullopt;
  }
}

// The positional words among the typed ones, and whether option names may still be offered.
struct TypedPositionals {
  std::vector<std::string> Words;
  bool OptionNamesOpen = true;
};

// Throws ParseError when the typed options do not parse.
TypedPositionals readPositionals(const Command& command, const std::vector<std::string>& args) {
  TypedPositionals result{args, true};
  if (command.DisableOptionParsing) {
    return result;
  }
  const OptionSet options = command.MergedOptions();
  std::size_t countWithEnd = 0;
  try {
    std::vector<std::string> withEnd = args;
    withEnd.emplace_back("--");
    countWithEnd = ParseOptionWords(options, withEnd).Positionals.size();
  } catch (const ParseError&) {
  }
  result.Words = ParseOptionWords(options, args).Positionals;
  // An extra "--" counts as a positional only after an earlier "--": option
  // names are no longer being typed.
  result.OptionNamesOpen = countWithEnd <= result.Words.size();
  return result;
}

// "--name" and "-n" of the options that start with toComplete, inherited ones first.
Completions optionNameCandidates(const Command& command, const std::string& toComplete) {
  Completions result;
  const auto offer = [&](const Option* option) {
    // Options already given are offered again only when they repeat.
    if (!option->Changed() || option->Kind() == OptionKind::List) {
      addOptionNames(*option, toComplete, result.Candidates);
    }
  };
  for (const Option* option : command.InheritedOptions().Sorted()) {
    offer(option);
  }
  for (const Option* option : command.OwnOptions().Sorted()) {
    offer(option);
  }
  result.Directive = DirectiveNoFileComp;
  if (result.Candidates.size() == 1 && result.Candidates.front().ends_with("=")) {
    result.Directive = DirectiveNoSpace;
  }
  return result;
}

// The children offered under command whose names start with toComplete.
Completions childCandidates(const Command& command, const std::string& toComplete) {
  Completions result;
  for (const Command* child : command.SortedChildren()) {
    if (child->IsAvailable() || child->IsHelpCommand) {
      if (child->Name().starts_with(toComplete)) {
        result.Candidates.push_back(child->Name() + "\t" + child->Short);
      }
      result.Directive = DirectiveNoFileComp;
    }
  }
  return result;
}

// Adds what the command's hook (or the option's, for an option value) offers;
// the hook's directive wins.
void addHookCandidates(Completions& result, const CompletionFunc& hook, const CompletionRequest& request) {
  if (!hook) {
    return;
  }
  Completions more = hook(request);
  result.Candidates.insert(result.Candidates.end(), more.Candidates.begin(), more.Candidates.end());
  result.Directive = more.Directive;
}

void answerCompletionRequest(const Invocation& invocation) {
  const Completions found = CollectCompletions(invocation.Command.Root(), invocation.Args);
  const bool descriptions = descriptionsWanted(invocation.Command);
  std::string answer;
  for (std::string candidate : found.Candidates) {
    if (!descriptions) {
      candidate = candidate.substr(0, candidate.find('\t'));
    }
    // Only the first line: the scripts read one candidate per line.
    answer += std::string(text::TrimASCIISpace(candidate.substr(0, candidate.find('\n')))) + "\n";
  }
  answer += ":" + std::to_string(found.Directive) + "\n";
  invocation.Output.Courtesy(answer);
  // The directive line is all a shell reads on standard error; a problem with
  // the typed words shows only as an empty answer.
  invocation.Output.Notice("Completion ended with directive: " + DirectiveNames(found.Directive) + "\n");
}

}  // namespace

std::string DirectiveNames(unsigned directive) {
  if (directive >= directiveLimit) {
    return "ERROR: unexpected ShellCompDirective value: " + std::to_string(directive);
  }
  static const char* const names[] = {"ShellCompDirectiveError",      "ShellCompDirectiveNoSpace",
                                      "ShellCompDirectiveNoFileComp", "ShellCompDirectiveFilterFileExt",
                                      "ShellCompDirectiveFilterDirs", "ShellCompDirectiveKeepOrder"};
  std::string out;
  for (unsigned bit = 0; bit < 6; ++bit) {
    if ((directive & (1u << bit)) != 0) {
      out += (out.empty() ? "" : ", ") + std::string(names[bit]);
    }
  }
  return out.empty() ? "ShellCompDirectiveDefault" : out;
}

void AddCompletionRequestCommand(Command& root) {
  if (root.Children().empty() || root.FindChild(CompletionRequestName) != nullptr) {
    return;
  }
  auto request = std::make_unique<Command>(std::string(CompletionRequestName) + " [command-line]",
                                           "Request shell completion choices for the specified command-line");
  request->Aliases = {CompletionRequestNoDescName};
  request->Hidden = true;
  request->DisableOptionParsing = true;
  request->Args = ArgRule::AtLeast(1);
  request->Run = answerCompletionRequest;
  root.Add(std::move(request));
}

Completions CollectCompletions(Command& root, const std::vector<std::string>& args) {
  const std::string lastWord = args.empty() ? std::string() : args.back();
  const std::vector<std::string> typed(args.begin(), args.empty() ? args.end() : args.end() - 1);

  const std::optional<FoundCommand> found = findTypedCommand(root, typed);
  if (!found) return {};
  Command& command = found->Command;
  if (!command.DisableOptionParsing) {
    command.AddHelpOptions();
  }

  const OptionValueCompletion value = checkOptionValueCompletion(command, found->Rest, lastWord);
  TypedPositionals positionals;
  try {
    positionals = readPositionals(command, value.Args);
  } catch (const ParseError&) {
    return {};
  }
  // An unknown option before the word leaves nothing to offer.
  if (value.UnknownOption && positionals.OptionNamesOpen) return {};
  if (helpOrVersionGiven(command)) {
    return {{}, DirectiveNoFileComp};
  }

  const std::string& toComplete = value.ToComplete;
  Completions result;
  if (value.Option == nullptr && toComplete.starts_with('-') && toComplete.find('=') == std::string::npos &&
      positionals.OptionNamesOpen) {
    result = optionNameCandidates(command, toComplete);
    // An option name being typed gets nothing else, unless the command reads no options.
    if (!command.DisableOptionParsing) {
      return result;
    }
  } else if (value.Option == nullptr && positionals.Words.empty() && !ownNonPersistentOptionGiven(command)) {
    result = childCandidates(command, toComplete);
  }
  const bool optionValue = value.Option != nullptr && positionals.OptionNamesOpen;
  addHookCandidates(result, optionValue ? value.Option->Completions : command.ArgCompletions,
                    CompletionRequest{command, positionals.Words, toComplete});
  return result;
}

}  // namespace cli
