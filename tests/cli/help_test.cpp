#include "cli/help.h"

#include <gtest/gtest.h>

#include "bakery.h"

namespace {

// The text starts right after the opening parenthesis, because a line break there would become
// part of the expected page.
const char* const rootPage = R"(Bakery orders

Usage:
  bakery [command]

Available Commands:
  bread       Bread orders
  cake        Order a cake
  completion  Generate the autocompletion script for the specified shell
  help        Help about any command

Flags:
  -h, --help           help for bakery
  -q, --quiet          Say less
      --store string   Store name
  -v, --version        version for bakery

Use "bakery [command] --help" for more information about a command.
)";

// --temp shows no default because it is 0. The default of --flour follows the last line of its
// help text, and only the item with a comma is quoted.
const char* const bakePage = R"(Bake a loaf

Usage:
  bakery bread bake <loaf> [flags]

Flags:
      --count int           Loaves to bake (default 2)
      --flour stringArray   Flour kinds
                            one per occurrence (default [rye,"spelt, fine"])
  -h, --help                help for bake
      --temp int            Oven temperature

Global Flags:
  -q, --quiet          Say less
      --store string   Store name
)";

const char* const listPage = R"(List breads

Usage:
  bakery bread list [flags]

Aliases:
  list, ls

Flags:
  -h, --help   help for list

Global Flags:
  -q, --quiet          Say less
      --store string   Store name
)";

TEST(HelpPage, RootListsVisibleChildrenSortedAndItsOwnOptions) {
  bakery::Bakery b;
  b.Run({});
  EXPECT_EQ(b.Out.Text(), rootPage);
  EXPECT_EQ(b.Err.Text(), "");
}

TEST(HelpPage, LeafShowsDefaultsMultiLineHelpAndInheritedOptions) {
  bakery::Bakery b;
  b.Run({"bread", "bake", "--help"});
  EXPECT_EQ(b.Out.Text(), bakePage);
  b.Run({"bread", "ls", "-h"});
  EXPECT_EQ(b.Out.Text(), listPage);
}

TEST(HelpPage, TextDefaultsAreQuotedAndEmptyDefaultsHidden) {
  std::string text;
  std::string empty;
  std::int64_t number = 0;
  std::int64_t zero = 0;
  bool on = false;
  bool off = false;
  std::vector<std::string> none;
  cli::OptionSet options;
  options.Text(&text, "size", "1024x768", "Output size");
  options.Text(&empty, "prompt", "", "Prompt");
  options.Integer(&number, "timeout", -600, "Seconds");
  options.Integer(&zero, "zero", 0, "Zero");
  options.Switch(&on, "on", true, "Starts on");
  options.Switch(&off, "off", false, "Starts off", 'o');
  options.List(&none, "image", {}, "Images");
  // Options are sorted by long name, not by the order they were added. Defaults of "", 0, false
  // and an empty list are left out, while -600 and true are shown.
  EXPECT_EQ(cli::OptionUsages(options),
            "      --image stringArray   Images\n"
            "  -o, --off                 Starts off\n"
            "      --on                  Starts on (default true)\n"
            "      --prompt string       Prompt\n"
            "      --size string         Output size (default \"1024x768\")\n"
            "      --timeout int         Seconds (default -600)\n"
            "      --zero int            Zero\n");
}

TEST(HelpPage, NameColumnWidensToTheLongestSibling) {
  cli::Command root("tool", "A tool");
  auto a = std::make_unique<cli::Command>("a", "Short name");
  a->Run = [](const cli::Invocation&) {};
  auto b = std::make_unique<cli::Command>("very-long-command", "Long name");
  b->Run = [](const cli::Invocation&) {};
  root.Add(std::move(a));
  root.Add(std::move(b));
  const std::string usage = cli::UsageBlock(root);
  // very-long-command has 17 letters, so "a" is padded to 17 and one space follows. On the root
  // page above, the column is 11 wide although completion has 10.
  EXPECT_NE(usage.find("\n  a                 Short name\n  very-long-command Long name\n"), std::string::npos)
      << usage;
}

TEST(HelpPage, CommandWithoutActionOrChildrenShowsOnlyItsDescription) {
  // The long text takes the place of the short one, and the spaces at its end do not reach the
  // page.
  cli::Command lone("lone", "Short text", "Long text\n\n  ");
  EXPECT_EQ(cli::HelpPage(lone), "Long text\n\n");
}

TEST(HelpPage, VersionLine) {
  bakery::Bakery b;
  EXPECT_EQ(cli::VersionLine(*b.Root), "bakery version 2.0\n");
}

}  // namespace
