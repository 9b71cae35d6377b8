/*
 * Implements the command tree, where one node answers by walking upward through `parent_` for
 * paths, the root and inherited options, and downward through `children_` for lookup and
 * availability. Option sets are built afresh on each call from the node's own two sets and the
 * persistent sets of its ancestors, so a set taken earlier lacks options added later.
 * `AddHelpOptions` has to run before the words are parsed for the built-in switches to exist.
 * Argument rules report a breach by throwing and return normally otherwise.
 */
#include "cli/command.h"

#include <algorithm>
#include <stdexcept>

#include "cli/parse_error.h"
#include "text/quoting.h"

namespace cli {

namespace {

constexpr std::size_t minNamePadding = 11;

}  // namespace

void ArgRule::Check(const Command& command, const std::vector<std::string>& args) const {
  // Unset passes here just as Any does; callers tell the two apart through `GetKind`. Exact with a
  // count of 2 and one word throws "accepts 2 arg(s), received 1".
  switch (kind_) {
    case Kind::Unset:
    case Kind::Any:
      return;
    case Kind::None:
      if (!args.empty()) {
        throw ParseError("unknown command " + text::Quote(args[0]) + " for " + text::Quote(command.Path()));
      }
      return;
    case Kind::Exact:
      if (args.size() != count_) {
        throw ParseError("accepts " + std::to_string(count_) + " arg(s), received " + std::to_string(args.size()));
      }
      return;
    case Kind::AtLeast:
      if (args.size() < count_) {
        throw ParseError("requires at least " + std::to_string(count_) + " arg(s), only received " +
                         std::to_string(args.size()));
      }
      return;
  }
}

Command::Command(std::string use, std::string shortText, std::string longText)
    : Use(std::move(use)), Short(std::move(shortText)), Long(std::move(longText)) {}

// Without a blank, `find` gives npos and the whole text is the name; "serve [dir]" gives "serve".
std::string Command::Name() const { return Use.substr(0, Use.find(' ')); }

std::string Command::Path() const {
  if (parent_ != nullptr) {
    return parent_->Path() + " " + Name();
  }
  return Name();
}

std::string Command::UseLine() const {
  std::string line = parent_ != nullptr ? parent_->Path() + " " + Use : Use;
  if (!MergedOptions().Empty() && line.find("[flags]") == std::string::npos) {
    line += " [flags]";
  }
  return line;
}

Command& Command::Root() { return parent_ != nullptr ? parent_->Root() : *this; }

const Command& Command::Root() const { return parent_ != nullptr ? parent_->Root() : *this; }

// The child must not be null. The returned reference survives later additions, since a growing
// vector moves the owning pointers and not the commands.
Command& Command::Add(std::unique_ptr<Command> child) {
  if (child.get() == this) {
    throw std::logic_error("a command cannot be its own child");
  }
  child->parent_ = this;
  children_.push_back(std::move(child));
  return *children_.back();
}

std::vector<Command*> Command::SortedChildren() const {
  std::vector<Command*> sorted;
  sorted.reserve(children_.size());
  for (const auto& child : children_) {
    sorted.push_back(child.get());
  }
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Command* a, const Command* b) { return a->Name() < b->Name(); });
  return sorted;
}

// The first match in registration order wins, so an alias of an earlier child hides a later child
// with that name.
Command* Command::FindChild(std::string_view word) const {
  for (const auto& child : children_) {
    if (child->Name() == word ||
        std::find(child->Aliases.begin(), child->Aliases.end(), word) != child->Aliases.end()) {
      return child.get();
    }
  }
  return nullptr;
}

bool Command::IsAvailable() const {
  // Tested before the children, so a hidden group does not make its own parent available, whatever
  // it contains.
  if (Hidden || IsHelpCommand) {
    return false;
  }
  return HasAction() || HasAvailableChildren();
}

bool Command::HasAvailableChildren() const {
  return std::any_of(children_.begin(), children_.end(), [](const auto& c) { return c->IsAvailable(); });
}

std::size_t Command::NamePadding() const {
  // Hidden siblings widen the column too. A longest name of 8 characters still gives 11, one of 15
  // gives 15.
  std::size_t width = minNamePadding;
  if (parent_ != nullptr) {
    for (const auto& sibling : parent_->children_) {
      width = std::max(width, sibling->Name().size());
    }
  }
  return width;
}

OptionSet Command::OwnOptions() const {
  OptionSet own;
  for (const auto& option : local_.All()) {
    own.Merge(option);
  }
  for (const auto& option : persistent_.All()) {
    own.Merge(option);
  }
  return own;
}

OptionSet Command::InheritedOptions() const {
  const OptionSet own = OwnOptions();
  OptionSet inherited;
  for (const Command* ancestor = parent_; ancestor != nullptr; ancestor = ancestor->parent_) {
    for (const auto& option : ancestor->persistent_.All()) {
      if (own.Lookup(option->Name()) == nullptr) {
        inherited.Merge(option);
      }
    }
  }
  return inherited;
}

OptionSet Command::MergedOptions() const {
  OptionSet merged = OwnOptions();
  for (const Command* ancestor = parent_; ancestor != nullptr; ancestor = ancestor->parent_) {
    for (const auto& option : ancestor->persistent_.All()) {
      merged.Merge(option);
    }
  }
  return merged;
}

void Command::AddHelpOptions() {
  // Includes what an earlier call added, so calling this again adds nothing. If an ancestor's
  // persistent option already uses the letter v, the version switch gets '\0', meaning no letter,
  // and answers only to its long name.
  const OptionSet merged = MergedOptions();
  if (merged.Lookup("help") == nullptr) {
    const char letter = merged.LookupShorthand('h') == nullptr ? 'h' : '\0';
    local_.Switch(&helpValue_, "help", false, "help for " + Name(), letter);
  }
  if (!Version.empty() && merged.Lookup("version") == nullptr) {
    const char letter = merged.LookupShorthand('v') == nullptr ? 'v' : '\0';
    local_.Switch(&versionValue_, "version", false, "version for " + Name(), letter);
  }
}

bool Command::HelpRequested() const {
  // The merged set is a temporary that is gone after this statement; using the pointer below
  // relies on the sets sharing their options instead of copying them.
  const Option* help = MergedOptions().Lookup("help");
  return help != nullptr && help->SwitchValue();
}

bool Command::VersionRequested() const {
  const Option* version = MergedOptions().Lookup("version");
  return version != nullptr && version->SwitchValue();
}

}  // namespace cli
