#include "cli/execute.h"

#include <gtest/gtest.h>

#include "bakery.h"
#include "cli/help.h"
#include "cli/parse_error.h"
#include "cli/suggestions.h"

namespace {

using Words = std::vector<std::string>;

// Catches ParseError alone, so another exception still ends the test. The fixed text for success
// makes a missing error show up as a plain mismatch.
std::string failureOf(bakery::Bakery& b, const Words& args) {
  try {
    b.Run(args);
  } catch (const cli::ParseError& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(Execute, RootOptionsMayStandAnywhere) {
  const std::vector<Words> lines = {
      {"--store", "north", "-q", "bread", "bake", "rye"},
      {"bread", "--store", "north", "bake", "-q", "rye"},
      {"bread", "bake", "rye", "--store=north", "--quiet"},
      {"-q", "--store=north", "bread", "bake", "--", "rye"},
  };
  for (const Words& line : lines) {
    bakery::Bakery b;
    b.Run(line);
    ASSERT_EQ(b.Calls.size(), 1u);
    EXPECT_EQ(b.Calls[0].Path, "bakery bread bake");
    EXPECT_EQ(b.Calls[0].Args, Words{"rye"});
    EXPECT_EQ(b.Store, "north");
    EXPECT_TRUE(b.Quiet);
  }
}

TEST(Execute, OptionValuesAreNotTakenForCommandWords) {
  bakery::Bakery b;
  // "bread" is the value of --store, so "cake" is the command.
  b.Run({"--store", "bread", "cake", "x"});
  ASSERT_EQ(b.Calls.size(), 1u);
  EXPECT_EQ(b.Calls[0].Path, "bakery cake");
  EXPECT_EQ(b.Calls[0].Args, Words{"x"});
  EXPECT_EQ(b.Store, "bread");
}

TEST(Execute, AliasesAndWordsAfterTheCommandReachTheAction) {
  bakery::Bakery b;
  b.Run({"bread", "ls", "a", "-", "--", "-b"});
  ASSERT_EQ(b.Calls.size(), 1u);
  EXPECT_EQ(b.Calls[0].Path, "bakery bread list");
  EXPECT_EQ(b.Calls[0].Args, (Words{"a", "-", "-b"}));
  EXPECT_EQ(b.Root->FindChild("bread")->FindChild("list")->CalledAs(), "ls");
}

TEST(Execute, CommandWithoutRuleAcceptsAnyWords) {
  bakery::Bakery b;
  b.Run({"cake", "one", "two"});
  ASSERT_EQ(b.Calls.size(), 1u);
  EXPECT_EQ(b.Calls[0].Args, (Words{"one", "two"}));
}

TEST(Execute, GroupsAndTheRootShowTheirHelpPage) {
  struct Case {
    Words Args;
    std::string PageOf;
  };
  const std::vector<Case> cases = {
      {{}, ""},
      {{"--quiet"}, ""},
      {{"--", "bread"}, ""},
      {{"-"}, ""},
      // Before the root is chosen, -h is unknown and takes the next word as its value.
      {{"-h", "bread"}, ""},
      {{"bread"}, "bread"},
      {{"bread", "nosuch"}, "bread"},
      {{"pantry"}, "pantry"},
  };
  for (const Case& c : cases) {
    bakery::Bakery b;
    b.Run(c.Args);
    cli::Command* expected = c.PageOf.empty() ? b.Root.get() : b.Root->FindChild(c.PageOf);
    EXPECT_EQ(b.Out.Text(), cli::HelpPage(*expected)) << (c.Args.empty() ? "" : c.Args.front());
    EXPECT_TRUE(b.Calls.empty());
  }
}

TEST(Execute, HelpBeatsTheArgumentRuleAndTheAction) {
  bakery::Bakery b;
  b.Run({"bread", "bake", "--help"});
  EXPECT_EQ(b.Out.Text(), cli::HelpPage(*b.BakeCommand));
  b.Run({"bread", "bake", "a", "b", "--help=true"});
  EXPECT_EQ(b.Out.Text(), cli::HelpPage(*b.BakeCommand));
  EXPECT_TRUE(b.Calls.empty());
}

TEST(Execute, VersionOnlyOnTheRoot) {
  bakery::Bakery b;
  b.Run({"--version"});
  EXPECT_EQ(b.Out.Text(), "bakery version 2.0\n");
  b.Run({"-qv"});
  EXPECT_EQ(b.Out.Text(), "bakery version 2.0\n");
  EXPECT_EQ(failureOf(b, {"bread", "--version"}), "unknown flag: --version");
  EXPECT_EQ(failureOf(b, {"cake", "-v"}), "unknown shorthand flag: 'v' in -v");
}

TEST(Execute, ParserErrors) {
  struct Case {
    Words Args;
    std::string Message;
  };
  const std::vector<Case> cases = {
      {{"brea"}, "unknown command \"brea\" for \"bakery\"\n\nDid you mean this?\n\tbread\n"},
      {{"CAK"}, "unknown command \"CAK\" for \"bakery\"\n\nDid you mean this?\n\tcake\n"},
      // Prefix matches count however far apart the words are.
      {{"c"}, "unknown command \"c\" for \"bakery\"\n\nDid you mean this?\n\tcake\n\tcompletion\n"},
      // Hidden commands, groups without visible children and help are never suggested.
      {{"secre"}, "unknown command \"secre\" for \"bakery\""},
      {{"pantr"}, "unknown command \"pantr\" for \"bakery\""},
      {{"hel"}, "unknown command \"hel\" for \"bakery\""},
      {{"--store", "x", "nosuch"}, "unknown command \"nosuch\" for \"bakery\""},
      {{"bread", "bake"}, "accepts 1 arg(s), received 0"},
      {{"bread", "bake", "a", "b"}, "accepts 1 arg(s), received 2"},
      {{"bread", "bake", "a", "--count", "x"},
       "invalid argument \"x\" for \"--count\" flag: strconv.ParseInt: parsing \"x\": invalid syntax"},
      {{"bread", "bake", "a", "--temp"}, "flag needs an argument: --temp"},
      // An option the walk does not know takes the next word, so the root is chosen.
      {{"--count", "3", "bread"}, "unknown flag: --count"},
      {{"completion", "bash", "x"}, "unknown command \"x\" for \"bakery completion bash\""},
      {{"__complete"}, "requires at least 1 arg(s), only received 0"},
  };
  for (const Case& c : cases) {
    bakery::Bakery b;
    EXPECT_EQ(failureOf(b, c.Args), c.Message);
    EXPECT_EQ(b.Out.Text(), "");
    EXPECT_EQ(b.Err.Text(), "");
    EXPECT_TRUE(b.Calls.empty());
  }
}

TEST(Execute, ActionExceptionsPassUnchanged) {
  bakery::Bakery b;
  b.Root->FindChild("cake")->Run = [](const cli::Invocation&) { throw std::out_of_range("no cake"); };
  EXPECT_THROW(b.Run({"cake"}), std::out_of_range);
}

TEST(Execute, ArgRules) {
  cli::Command command("cmd");
  // The explicit return type matters. Both returns would otherwise deduce const char*, and the
  // pointer from what() would dangle once the exception is destroyed.
  const auto message = [&](const cli::ArgRule& rule, const Words& args) -> std::string {
    try {
      rule.Check(command, args);
    } catch (const cli::ParseError& e) {
      return e.what();
    }
    return "";
  };
  EXPECT_EQ(message(cli::ArgRule::None(), {}), "");
  EXPECT_EQ(message(cli::ArgRule::None(), {"a", "b"}), "unknown command \"a\" for \"cmd\"");
  EXPECT_EQ(message(cli::ArgRule::Exact(2), {"a", "b"}), "");
  EXPECT_EQ(message(cli::ArgRule::Exact(2), {"a"}), "accepts 2 arg(s), received 1");
  EXPECT_EQ(message(cli::ArgRule::AtLeast(1), {"a", "b"}), "");
  EXPECT_EQ(message(cli::ArgRule::AtLeast(2), {"a"}), "requires at least 2 arg(s), only received 1");
  EXPECT_EQ(message(cli::ArgRule::Any(), {"a", "b", "c"}), "");
  // A default rule lets the word through for this childless command. The bakery root sets no rule
  // either, yet it refuses an unknown word.
  EXPECT_EQ(message(cli::ArgRule(), {"a"}), "");
}

TEST(Execute, HelpCommand) {
  bakery::Bakery b;
  b.Run({"help"});
  EXPECT_EQ(b.Out.Text(), cli::HelpPage(*b.Root));
  b.Run({"help", "bread", "bake"});
  EXPECT_EQ(b.Out.Text(), cli::HelpPage(*b.BakeCommand));
  EXPECT_NE(b.Out.Text().find("help for bake"), std::string::npos);

  b.Run({"help", "nosuch", "bread"});
  EXPECT_EQ(b.Out.Text(), "");
  EXPECT_EQ(b.Err.Text(), "Unknown help topic [`nosuch` `bread`]\n" + cli::UsageBlock(*b.Root));
  EXPECT_TRUE(b.Calls.empty());
}

TEST(Execute, AddedCommandsComeOnceAfterTheProgramsOwn) {
  bakery::Bakery b;
  b.Run({});
  b.Run({});
  std::vector<std::string> names;
  for (const auto& child : b.Root->Children()) {
    names.push_back(child->Name());
  }
  EXPECT_EQ(names, (Words{"bread", "cake", "secret", "pantry", "help", "completion", "__complete"}));
  EXPECT_EQ(b.Root->FindChild("completion")->Children().size(), 4u);
}

TEST(FindCommand, ReturnsTheUnconsumedWordsInOrder) {
  bakery::Bakery b;
  const cli::FoundCommand found = cli::FindCommand(*b.Root, {"-q", "bread", "--store", "s", "bake", "rye", "x"});
  EXPECT_EQ(found.Command.Path(), "bakery bread bake");
  EXPECT_EQ(found.Rest, (Words{"-q", "--store", "s", "rye", "x"}));
}

TEST(Suggestions, DistanceAndPrefix) {
  EXPECT_EQ(cli::EditDistance("", "abc"), 3u);
  EXPECT_EQ(cli::EditDistance("kitten", "sitting"), 3u);
  EXPECT_EQ(cli::EditDistance("VIDEO", "video"), 0u);
  // Two swapped letters cost two edits, as there is no single step for a swap.
  EXPECT_EQ(cli::EditDistance("vidoe", "video"), 2u);
  // key and video are each two edits from "veo" and are kept in list order; image is further away.
  EXPECT_EQ(cli::Suggest("veo", {"key", "image", "video"}), (Words{"key", "video"}));
  // Both names are three edits from "im", which is too far for key. image gets in because the word
  // is a prefix of it, ignoring case.
  EXPECT_EQ(cli::Suggest("IM", {"key", "image"}), Words{"image"});
  EXPECT_EQ(cli::Suggest("zzzzz", {"key"}), Words{});
  EXPECT_EQ(cli::SuggestionText({}), "");
  EXPECT_EQ(cli::SuggestionText({"a", "b"}), "\n\nDid you mean this?\n\ta\n\tb\n");
}

}  // namespace
