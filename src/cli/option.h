#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/completion.h"

namespace cli {

enum class OptionKind { Text, Integer, Switch, List };

// One command-line option bound to a variable that the caller owns and that
// outlives the option. Defining the option stores its default in the variable.
class Option {
 public:
  using Target = std::variant<std::string*, std::int64_t*, bool*, std::vector<std::string>*>;

  Option(std::string name, char shorthand, std::string help, Target target);

  const std::string& Name() const { return name_; }
  // '\0' when the option has no one-letter form.
  char Shorthand() const { return shorthand_; }
  const std::string& Help() const { return help_; }
  OptionKind Kind() const;
  bool IsSwitch() const { return Kind() == OptionKind::Switch; }
  // Type name shown in help: "string", "int", "stringArray"; empty for switches.
  std::string TypeName() const;
  // The default as text ("1024x768", "600", "false", "[a,b]").
  const std::string& DefaultText() const { return defaultText_; }
  // True when the default is the empty value of the option's type.
  bool DefaultIsEmpty() const;
  // As messages name the option: "--name", or "-n, --name" with a one-letter form.
  std::string Spelling() const;

  // Takes one value from the command line. A list's first value replaces its
  // default; later ones are appended. Throws ParseError for a value the
  // option's reader rejects.
  void Set(std::string_view value);
  // True once the command line gave a value.
  bool Changed() const { return changed_; }
  // The current value of a switch; false for other kinds.
  bool SwitchValue() const;

  // Offers candidates for this option's value in shell completion.
  CompletionFunc Completions;

 private:
  std::string name_;
  char shorthand_;
  std::string help_;
  Target target_;
  std::string defaultText_;
  bool changed_ = false;
};

// Options of one command in definition order, unique by name and by letter.
class OptionSet {
 public:
  Option& Text(std::string* target, std::string name, std::string defaultValue, std::string help,
               char shorthand = '\0');
  Option& Integer(std::int64_t* target, std::string name, std::int64_t defaultValue, std::string help,
                  char shorthand = '\0');
  Option& Switch(bool* target, std::string name, bool defaultValue, std::string help, char shorthand = '\0');
  Option& List(std::vector<std::string>* target, std::string name, std::vector<std::string> defaultValue,
               std::string help, char shorthand = '\0');

  // Throws std::logic_error when the name or the letter is taken.
  void Add(std::shared_ptr<Option> option);
  // Adds unless the name is taken; a taken letter is dropped from the lookup.
  void Merge(const std::shared_ptr<Option>& option);

  Option* Lookup(std::string_view name) const;
  Option* LookupShorthand(char shorthand) const;
  const std::vector<std::shared_ptr<Option>>& All() const { return options_; }
  // Ordered by name, as listings show them.
  std::vector<Option*> Sorted() const;
  bool Empty() const { return options_.empty(); }

 private:
  Option& Define(std::shared_ptr<Option> option);

  std::vector<std::shared_ptr<Option>> options_;
  std::vector<std::pair<char, Option*>> shorthands_;
};

}  // namespace cli
