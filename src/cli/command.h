#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/completion.h"
#include "cli/option.h"
#include "cli/output.h"

namespace cli {

class Command;

// How many positional words a command takes.
class ArgRule {
 public:
  enum class Kind {
    Unset,    // anything; below a root with children, a stray first word is an unknown command
    None,     // no words: a word is reported as an unknown command
    Exact,    // exactly N
    AtLeast,  // N or more
    Any,      // anything
  };

  ArgRule() = default;
  static ArgRule None() { return ArgRule(Kind::None, 0); }
  static ArgRule Exact(std::size_t n) { return ArgRule(Kind::Exact, n); }
  static ArgRule AtLeast(std::size_t n) { return ArgRule(Kind::AtLeast, n); }
  static ArgRule Any() { return ArgRule(Kind::Any, 0); }

  Kind GetKind() const { return kind_; }
  // Throws ParseError when args break the rule.
  void Check(const Command& command, const std::vector<std::string>& args) const;

 private:
  ArgRule(Kind kind, std::size_t count) : kind_(kind), count_(count) {}
  Kind kind_ = Kind::Unset;
  std::size_t count_ = 0;
};

// What an action is given.
struct Invocation {
  cli::Command& Command;
  const std::vector<std::string>& Args;
  const cli::Output& Output;
};

using Action = std::function<void(const Invocation&)>;

// Sees the words the parser is about to read for a command.
using WordsHook = std::function<void(const Command&, const std::vector<std::string>& words, const Output&)>;

// One node of a command tree. Children are owned by their parent.
class Command {
 public:
  // use: the command's name, optionally followed by a blank and argument hints.
  explicit Command(std::string use, std::string shortText = "", std::string longText = "");
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;

  std::string Use;
  std::string Short;
  std::string Long;
  // Only on a root: enables -v/--version.
  std::string Version;
  ArgRule Args;
  // Absent on a group.
  Action Run;
  // Runs before the action of this command or of any command below it, once
  // the options are read; the nearest one counts.
  Action PersistentPreRun;
  // Runs when this command is found, before its options are read, with the
  // words the parser is about to read for it: a command whose words may hold a secret
  // hides it here, so that the parser's errors, which quote words, never
  // show it.
  WordsHook BeforeParse;
  bool Hidden = false;
  // The command gets every word after its name as a positional word.
  bool DisableOptionParsing = false;
  // Further names the walk accepts for this command.
  std::vector<std::string> Aliases;
  // The help command: listed in help pages and completion, never suggested.
  bool IsHelpCommand = false;
  // Offers candidates for positional words in shell completion.
  CompletionFunc ArgCompletions;

  std::string Name() const;
  // Names from the root down to this command, joined by blanks.
  std::string Path() const;
  // The parent's path and the use text, plus " [flags]" when options exist.
  std::string UseLine() const;
  bool HasAction() const { return static_cast<bool>(Run); }
  // The word this command was reached by (its name or an alias).
  const std::string& CalledAs() const { return calledAs_; }
  void SetCalledAs(std::string word) { calledAs_ = std::move(word); }

  Command* Parent() const { return parent_; }
  Command& Root();
  const Command& Root() const;
  Command& Add(std::unique_ptr<Command> child);
  // In registration order.
  const std::vector<std::unique_ptr<Command>>& Children() const { return children_; }
  // Ordered by name, as listings show them.
  std::vector<Command*> SortedChildren() const;
  // The child with this name or alias (exact, case-sensitive).
  Command* FindChild(std::string_view word) const;
  // Not hidden, not the help command, and runnable or with available children.
  bool IsAvailable() const;
  bool HasAvailableChildren() const;
  // Width of the name column in the parent's listing.
  std::size_t NamePadding() const;

  OptionSet& LocalOptions() { return local_; }
  OptionSet& PersistentOptions() { return persistent_; }
  const OptionSet& LocalOptions() const { return local_; }
  const OptionSet& PersistentOptions() const { return persistent_; }
  // Everything the parser accepts for this command: its own options, then
  // the persistent options of its ancestors, nearest first.
  OptionSet MergedOptions() const;
  // Options listed under "Flags:": local and own persistent options.
  OptionSet OwnOptions() const;
  // Options listed under "Global Flags:": ancestors' persistent options not
  // shadowed by an own option of the same name.
  OptionSet InheritedOptions() const;

  // Adds -h/--help, and -v/--version when Version is set, unless options of
  // those names already exist (a taken letter leaves only the long form).
  void AddHelpOptions();
  bool HelpRequested() const;
  bool VersionRequested() const;

 private:
  Command* parent_ = nullptr;
  std::vector<std::unique_ptr<Command>> children_;
  OptionSet local_;
  OptionSet persistent_;
  std::string calledAs_;
  bool helpValue_ = false;
  bool versionValue_ = false;
};

}  // namespace cli
