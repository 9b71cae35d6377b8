#include "cli/option_parser.h"

#include <gtest/gtest.h>

#include "cli/parse_error.h"
#include "support/expect_throw.h"

namespace {

using Words = std::vector<std::string>;

// A made-up option set: text, number, switches, a list, and one-letter forms.
struct Garden {
  Garden() {
    Options.Text(&Name, "name", "rose", "Flower name", 'n');
    Options.Integer(&Count, "count", 3, "How many", 'c');
    Options.Switch(&Water, "water", false, "Water them", 'w');
    Options.Switch(&Sun, "sun", true, "Sunny spot", 's');
    Options.List(&Tags, "tag", {"default"}, "Tag (repeatable)", 't');
  }
  cli::ParsedWords parse(const Words& words) { return cli::ParseOptionWords(Options, words); }

  cli::OptionSet Options;
  std::string Name;
  std::int64_t Count = 0;
  bool Water = false;
  bool Sun = false;
  std::vector<std::string> Tags;
};

TEST(ParseOptionWords, DefaultsAreStoredWhenOptionsAreDefined) {
  Garden g;
  EXPECT_EQ(g.Name, "rose");
  EXPECT_EQ(g.Count, 3);
  EXPECT_FALSE(g.Water);
  EXPECT_TRUE(g.Sun);
  EXPECT_EQ(g.Tags, Words{"default"});
  EXPECT_FALSE(g.Options.Lookup("name")->Changed());
}

TEST(ParseOptionWords, LongFormsTakeValuesJoinedOrFromTheNextWord) {
  Garden g;
  const cli::ParsedWords p = g.parse({"--name", "tulip", "--count=0x10", "--water", "--sun=false"});
  EXPECT_EQ(g.Name, "tulip");
  EXPECT_EQ(g.Count, 16);
  EXPECT_TRUE(g.Water);
  EXPECT_FALSE(g.Sun);
  EXPECT_TRUE(p.Positionals.empty());
  EXPECT_TRUE(g.Options.Lookup("name")->Changed());
}

TEST(ParseOptionWords, ShortFormsSeparateAttachedEqualsAndGrouped) {
  {
    Garden g;
    g.parse({"-n", "lily", "-c5"});
    EXPECT_EQ(g.Name, "lily");
    EXPECT_EQ(g.Count, 5);
  }
  {
    Garden g;
    g.parse({"-n=lily", "-ws"});
    EXPECT_EQ(g.Name, "lily");
    EXPECT_TRUE(g.Water);
    EXPECT_TRUE(g.Sun);
  }
  {
    // Switches share one dash; the last letter may take the rest as its value.
    Garden g;
    g.parse({"-wnlily"});
    EXPECT_TRUE(g.Water);
    EXPECT_EQ(g.Name, "lily");
  }
  {
    Garden g;
    g.parse({"-wc", "9"});
    EXPECT_TRUE(g.Water);
    EXPECT_EQ(g.Count, 9);
  }
  {
    // "-n=" has no room for a value after "=": the "=" itself is the value.
    Garden g;
    g.parse({"-n="});
    EXPECT_EQ(g.Name, "=");
  }
}

TEST(ParseOptionWords, PositionalsInterleaveAndDoubleDashEndsOptions) {
  Garden g;
  const cli::ParsedWords p = g.parse({"a", "--water", "-", "b", "", "--", "--name", "-x"});
  EXPECT_EQ(p.Positionals, (Words{"a", "-", "b", "", "--name", "-x"}));
  EXPECT_TRUE(g.Water);
  EXPECT_EQ(g.Name, "rose");
}

TEST(ParseOptionWords, SwitchValueOnlyJoinedWithEquals) {
  Garden g;
  const cli::ParsedWords p = g.parse({"--water", "false"});
  EXPECT_TRUE(g.Water);
  EXPECT_EQ(p.Positionals, Words{"false"});
}

TEST(ParseOptionWords, TextKeepsTheLastValueListKeepsEveryValue) {
  Garden g;
  g.parse({"--name", "a", "--name=b", "--tag", "x,y", "-t", "z", "--tag="});
  EXPECT_EQ(g.Name, "b");
  // The first value replaces the default; commas do not split.
  EXPECT_EQ(g.Tags, (Words{"x,y", "z", ""}));
}

TEST(ParseOptionWords, ValueWordMayLookLikeAnOption) {
  Garden g;
  g.parse({"--name", "--water"});
  EXPECT_EQ(g.Name, "--water");
  EXPECT_FALSE(g.Water);
}

TEST(ParseOptionWords, UnknownHelpIsAHelpRequest) {
  Garden g;
  EXPECT_TRUE(g.parse({"--help"}).HelpRequested);
  EXPECT_TRUE(g.parse({"-wh"}).HelpRequested);
}

TEST(ParseOptionWords, ErrorMessages) {
  struct Case {
    std::vector<std::string> Words;
    std::string Message;
  };
  const Case cases[] = {
      {{"--nope"}, "unknown flag: --nope"},
      {{"--nope=1"}, "unknown flag: --nope"},
      {{"-x"}, "unknown shorthand flag: 'x' in -x"},
      {{"-wxs"}, "unknown shorthand flag: 'x' in -xs"},
      {{"-\xc3\xa9"}, "unknown shorthand flag: '\xc3\x83' in -\xc3\xa9"},
      {{"--name"}, "flag needs an argument: --name"},
      {{"-n"}, "flag needs an argument: 'n' in -n"},
      {{"-wn"}, "flag needs an argument: 'n' in -n"},
      {{"---name"}, "bad flag syntax: ---name"},
      {{"--=name"}, "bad flag syntax: --=name"},
      {{"--count", "ten"},
       R"(invalid argument "ten" for "-c, --count" flag: strconv.ParseInt: parsing "ten": invalid syntax)"},
      {{"--water=yes"},
       R"(invalid argument "yes" for "-w, --water" flag: strconv.ParseBool: parsing "yes": invalid syntax)"},
      {{"-c", "1e3"},
       R"(invalid argument "1e3" for "-c, --count" flag: strconv.ParseInt: parsing "1e3": invalid syntax)"},
  };
  for (const Case& c : cases) {
    Garden g;
    support::ExpectThrowWithMessage<cli::ParseError>([&] { g.parse(c.Words); }, c.Message);
  }
}

TEST(OptionSet, RejectsDuplicateNamesAndLetters) {
  Garden g;
  std::string other;
  EXPECT_THROW(g.Options.Text(&other, "name", "", "again"), std::logic_error);
  EXPECT_THROW(g.Options.Text(&other, "nickname", "", "same letter", 'n'), std::logic_error);
}

}  // namespace
