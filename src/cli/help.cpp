#include "cli/help.h"

#include <algorithm>

#include "text/quoting.h"
#include "text/replacing.h"

namespace cli {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string trimTrailingSpace(std::string text) {
  while (!text.empty() && isSpace(text.back())) {
    text.pop_back();
  }
  return text;
}

// Text already at or beyond the width comes back uncut.
std::string padRight(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// The help command is listed even when it does not count as available.
bool listedInHelp(const Command& child) { return child.IsAvailable() || child.IsHelpCommand; }

}  // namespace

std::string OptionUsages(const OptionSet& options) {
  struct Line {
    std::string Head;
    std::string Text;
  };
  std::vector<Line> lines;
  std::size_t headWidth = 0;
  for (const Option* option : options.Sorted()) {
    Line line;
    if (option->Shorthand() != '\0') {
      line.Head = std::string("  -") + option->Shorthand() + ", --" + option->Name();
    } else {
      line.Head = "      --" + option->Name();
    }
    if (!option->IsSwitch()) {
      line.Head += " " + option->TypeName();
    }
    line.Text = option->Help();
    if (!option->DefaultIsEmpty()) {
      line.Text += option->Kind() == OptionKind::Text ? " (default " + text::Quote(option->DefaultText()) + ")"
                                                      : " (default " + option->DefaultText() + ")";
    }
    headWidth = std::max(headWidth, line.Head.size());
    lines.push_back(std::move(line));
  }
  // The help texts start three blanks after the longest head; a line break
  // inside a help text continues in that column.
  const std::size_t column = headWidth + 3;
  std::string out;
  for (const Line& line : lines) {
    out += padRight(line.Head, column);
    out += text::ReplaceAll(line.Text, "\n", "\n" + std::string(column, ' '));
    out += '\n';
  }
  return out;
}

std::string UsageBlock(const Command& command) {
  // Counts available children, so a command whose children are all unavailable shows no command
  // list and no closing hint.
  const bool hasChildren = command.HasAvailableChildren();
  std::string out = "Usage:";
  if (command.HasAction()) {
    out += "\n  " + command.UseLine();
  }
  if (hasChildren) {
    out += "\n  " + command.Path() + " [command]";
  }
  // The list opens with the command's own name, followed by its aliases.
  if (!command.Aliases.empty()) {
    out += "\n\nAliases:\n  " + command.Name();
    for (const std::string& alias : command.Aliases) {
      out += ", " + alias;
    }
  }
  if (hasChildren) {
    out += "\n\nAvailable Commands:";
    for (const Command* child : command.SortedChildren()) {
      if (listedInHelp(*child)) {
        out += "\n  " + padRight(child->Name(), child->NamePadding()) + " " + child->Short;
      }
    }
  }
  const OptionSet own = command.OwnOptions();
  if (!own.Empty()) {
    // OptionUsages ends each option with a line break; trimming the last one keeps the gap before
    // the next section at a single blank line.
    out += "\n\nFlags:\n" + trimTrailingSpace(OptionUsages(own));
  }
  const OptionSet inherited = command.InheritedOptions();
  if (!inherited.Empty()) {
    out += "\n\nGlobal Flags:\n" + trimTrailingSpace(OptionUsages(inherited));
  }
  if (hasChildren) {
    out += "\n\nUse \"" + command.Path() + " [command] --help\" for more information about a command.";
  }
  out += '\n';
  return out;
}

std::string HelpPage(const Command& command) {
  std::string out;
  const std::string& description = command.Long.empty() ? command.Short : command.Long;
  if (!description.empty()) {
    out += trimTrailingSpace(description) + "\n\n";
  }
  // A command with neither action nor children shows its description alone, and an empty page if
  // that is missing too.
  if (command.HasAction() || !command.Children().empty()) {
    out += UsageBlock(command);
  }
  return out;
}

// Uses the name and version of whichever command is passed, and Execute passes the one it found.
// With an empty name the line starts at "version".
std::string VersionLine(const Command& root) {
  std::string line;
  if (!root.Name().empty()) {
    line += root.Name() + " ";
  }
  return line + "version " + root.Version + "\n";
}

}  // namespace cli
