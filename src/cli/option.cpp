#include "cli/option.h"

#include <algorithm>
#include <stdexcept>

#include "cli/parse_error.h"
#include "cli/value_readers.h"
#include "text/quoting.h"

namespace cli {

namespace {

// A list default shows as comma-separated values in brackets; a value that
// would be ambiguous there is double-quoted with inner quotes doubled.
std::string listText(const std::vector<std::string>& values) {
  std::string out = "[";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) {
      out += ',';
    }
    const std::string& v = values[i];
    // Example: the values a and b,c show as [a,"b,c"], and the single value say "x" shows as ["say
    // ""x"""].
    const bool quoted =
        !v.empty() && (v.find_first_of(",\"\r\n") != std::string::npos || v[0] == ' ' || v[0] == '\t' || v == "\\.");
    if (!quoted) {
      out += v;
      continue;
    }
    out += '"';
    for (const char c : v) {
      out += c;
      if (c == '"') {
        out += '"';
      }
    }
    out += '"';
  }
  out += ']';
  return out;
}

// Visitor with one overload per alternative of Target; an alternative added there without an
// overload here does not compile.
struct DefaultTextOf {
  std::string operator()(std::string* t) const { return *t; }
  std::string operator()(std::int64_t* t) const { return std::to_string(*t); }
  std::string operator()(bool* t) const { return *t ? "true" : "false"; }
  std::string operator()(std::vector<std::string>* t) const { return listText(*t); }
};

}  // namespace

Option::Option(std::string name, char shorthand, std::string help, Target target)
    : name_(std::move(name)), shorthand_(shorthand), help_(std::move(help)), target_(target) {
  // Read once, now: the text keeps showing the default after Set has overwritten the variable.
  defaultText_ = std::visit(DefaultTextOf{}, target_);
}

OptionKind Option::Kind() const {
  // Each kind named by the variable it is bound to, whatever their order.
  struct KindOf {
    OptionKind operator()(const std::string*) const { return OptionKind::Text; }
    OptionKind operator()(const std::int64_t*) const { return OptionKind::Integer; }
    OptionKind operator()(const bool*) const { return OptionKind::Switch; }
    OptionKind operator()(const std::vector<std::string>*) const { return OptionKind::List; }
  };
  return std::visit(KindOf{}, target_);
}

std::string Option::TypeName() const {
  // Kind() is the variant's index cast to the enum, so OptionKind must list its values in the
  // order of Target's alternatives.
  switch (Kind()) {
    case OptionKind::Text:
      return "string";
    case OptionKind::Integer:
      return "int";
    case OptionKind::Switch:
      return "";
    case OptionKind::List:
      return "stringArray";
  }
  return "";
}

bool Option::DefaultIsEmpty() const {
  // Judges the recorded text, not the variable, so the answer does not change once the command
  // line sets a value.
  switch (Kind()) {
    case OptionKind::Text:
      return defaultText_.empty();
    case OptionKind::Integer:
      return defaultText_ == "0";
    case OptionKind::Switch:
      return defaultText_ == "false";
    case OptionKind::List:
      return defaultText_ == "[]";
  }
  return true;
}

std::string Option::Spelling() const {
  if (shorthand_ != '\0') {
    return std::string("-") + shorthand_ + ", --" + name_;
  }
  return "--" + name_;
}

void Option::Set(std::string_view value) {
  try {
    if (auto* text = std::get_if<std::string*>(&target_)) {
      **text = std::string(value);
    } else if (auto* number = std::get_if<std::int64_t*>(&target_)) {
      **number = ReadInteger(value);
    } else if (auto* flag = std::get_if<bool*>(&target_)) {
      **flag = ReadSwitch(value);
    } else if (auto* list = std::get_if<std::vector<std::string>*>(&target_)) {
      // changed_ is still false only until the first value is accepted: a default of [a,b]
      // followed by x and y ends as [x,y], not [a,b,x,y].
      if (!changed_) {
        (*list)->clear();
      }
      (*list)->emplace_back(value);
    }
  } catch (const ValueError& e) {
    // The readers throw before anything is assigned, so a rejected value leaves the variable and
    // changed_ as they were. The option is named by its full spelling, whichever form was typed.
    throw ParseError("invalid argument " + text::Quote(value) + " for " + text::Quote(Spelling()) +
                     " flag: " + e.what());
  }
  changed_ = true;
}

bool Option::SwitchValue() const {
  if (auto* flag = std::get_if<bool*>(&target_)) {
    return **flag;
  }
  return false;
}

Option& OptionSet::Define(std::shared_ptr<Option> option) {
  // Taken before the move empties the pointer; the Option stays at the same heap address, so the
  // reference holds while the set owns it.
  Option& ref = *option;
  Add(std::move(option));
  return ref;
}

Option& OptionSet::Text(std::string* target, std::string name, std::string defaultValue, std::string help,
                        char shorthand) {
  *target = std::move(defaultValue);
  // The default must already be in *target here, because the constructor reads it from there.
  return Define(std::make_shared<Option>(std::move(name), shorthand, std::move(help), target));
}

Option& OptionSet::Integer(std::int64_t* target, std::string name, std::int64_t defaultValue, std::string help,
                           char shorthand) {
  *target = defaultValue;
  return Define(std::make_shared<Option>(std::move(name), shorthand, std::move(help), target));
}

Option& OptionSet::Switch(bool* target, std::string name, bool defaultValue, std::string help, char shorthand) {
  *target = defaultValue;
  return Define(std::make_shared<Option>(std::move(name), shorthand, std::move(help), target));
}

Option& OptionSet::List(std::vector<std::string>* target, std::string name, std::vector<std::string> defaultValue,
                        std::string help, char shorthand) {
  *target = std::move(defaultValue);
  return Define(std::make_shared<Option>(std::move(name), shorthand, std::move(help), target));
}

void OptionSet::Add(std::shared_ptr<Option> option) {
  // Both checks run before either list is touched, so a rejected option leaves the set unchanged.
  if (Lookup(option->Name()) != nullptr) {
    throw std::logic_error("option --" + option->Name() + " defined twice");
  }
  if (option->Shorthand() != '\0' && LookupShorthand(option->Shorthand()) != nullptr) {
    throw std::logic_error(std::string("option letter -") + option->Shorthand() + " defined twice");
  }
  if (option->Shorthand() != '\0') {
    // A bare pointer, kept valid by the shared pointer in options_; it has to be fetched before
    // the move below.
    shorthands_.emplace_back(option->Shorthand(), option.get());
  }
  options_.push_back(std::move(option));
}

// The option already in the set wins. If -v belongs to --verbose, merging --version with letter v
// adds it under its long name only, and -v still finds --verbose.
void OptionSet::Merge(const std::shared_ptr<Option>& option) {
  if (Lookup(option->Name()) != nullptr) {
    return;
  }
  if (option->Shorthand() != '\0' && LookupShorthand(option->Shorthand()) == nullptr) {
    shorthands_.emplace_back(option->Shorthand(), option.get());
  }
  options_.push_back(option);
}

Option* OptionSet::Lookup(std::string_view name) const {
  for (const auto& option : options_) {
    if (option->Name() == name) {
      return option.get();
    }
  }
  return nullptr;
}

Option* OptionSet::LookupShorthand(char shorthand) const {
  for (const auto& [letter, option] : shorthands_) {
    if (letter == shorthand) {
      return option;
    }
  }
  return nullptr;
}

std::vector<Option*> OptionSet::Sorted() const {
  std::vector<Option*> sorted;
  sorted.reserve(options_.size());
  for (const auto& option : options_) {
    sorted.push_back(option.get());
  }
  // Names are unique within a set, so the order is fully determined; options_ itself keeps
  // definition order.
  std::sort(sorted.begin(), sorted.end(), [](const Option* a, const Option* b) { return a->Name() < b->Name(); });
  return sorted;
}

}  // namespace cli
