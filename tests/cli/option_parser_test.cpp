#include "cli/option_parser.h"

#include <gtest/gtest.h>

#include "cli/parse_error.h"

namespace {

using Words = std::vector<std::string>;

// A made-up option set: text, number, switches, a list, and one-letter forms.
struct Garden {
  Garden() {
    options.Text(&name, "name", "rose", "Flower name", 'n');
    options.Integer(&count, "count", 3, "How many", 'c');
    options.Switch(&water, "water", false, "Water them", 'w');
    options.Switch(&sun, "sun", true, "Sunny spot", 's');
    options.List(&tags, "tag", {"default"}, "Tag (repeatable)", 't');
  }
  cli::ParsedWords parse(const Words& words) { return cli::ParseOptionWords(options, words); }

  cli::OptionSet options;
  std::string name;
  std::int64_t count = 0;
  bool water = false;
  bool sun = false;
  std::vector<std::string> tags;
};

TEST(ParseOptionWords, DefaultsAreStoredWhenOptionsAreDefined) {
  Garden g;
  EXPECT_EQ(g.name, "rose");
  EXPECT_EQ(g.count, 3);
  EXPECT_FALSE(g.water);
  EXPECT_TRUE(g.sun);
  EXPECT_EQ(g.tags, Words{"default"});
  EXPECT_FALSE(g.options.Lookup("name")->Changed());
}

TEST(ParseOptionWords, LongFormsTakeValuesJoinedOrFromTheNextWord) {
  Garden g;
  const cli::ParsedWords p = g.parse({"--name", "tulip", "--count=0x10", "--water", "--sun=false"});
  EXPECT_EQ(g.name, "tulip");
  EXPECT_EQ(g.count, 16);
  EXPECT_TRUE(g.water);
  EXPECT_FALSE(g.sun);
  EXPECT_TRUE(p.positionals.empty());
  EXPECT_TRUE(g.options.Lookup("name")->Changed());
}

TEST(ParseOptionWords, ShortFormsSeparateAttachedEqualsAndGrouped) {
  {
    Garden g;
    g.parse({"-n", "lily", "-c5"});
    EXPECT_EQ(g.name, "lily");
    EXPECT_EQ(g.count, 5);
  }
  {
    Garden g;
    g.parse({"-n=lily", "-ws"});
    EXPECT_EQ(g.name, "lily");
    EXPECT_TRUE(g.water);
    EXPECT_TRUE(g.sun);
  }
  {
    // Switches share one dash; the last letter may take the rest as its value.
    Garden g;
    g.parse({"-wnlily"});
    EXPECT_TRUE(g.water);
    EXPECT_EQ(g.name, "lily");
  }
  {
    Garden g;
    g.parse({"-wc", "9"});
    EXPECT_TRUE(g.water);
    EXPECT_EQ(g.count, 9);
  }
  {
    // "-n=" has no room for a value after "=": the "=" itself is the value.
    Garden g;
    g.parse({"-n="});
    EXPECT_EQ(g.name, "=");
  }
}

TEST(ParseOptionWords, PositionalsInterleaveAndDoubleDashEndsOptions) {
  Garden g;
  const cli::ParsedWords p = g.parse({"a", "--water", "-", "b", "", "--", "--name", "-x"});
  EXPECT_EQ(p.positionals, (Words{"a", "-", "b", "", "--name", "-x"}));
  EXPECT_TRUE(g.water);
  EXPECT_EQ(g.name, "rose");
}

TEST(ParseOptionWords, SwitchValueOnlyJoinedWithEquals) {
  Garden g;
  const cli::ParsedWords p = g.parse({"--water", "false"});
  EXPECT_TRUE(g.water);
  EXPECT_EQ(p.positionals, Words{"false"});
}

TEST(ParseOptionWords, TextKeepsTheLastValueListKeepsEveryValue) {
  Garden g;
  g.parse({"--name", "a", "--name=b", "--tag", "x,y", "-t", "z", "--tag="});
  EXPECT_EQ(g.name, "b");
  // The first value replaces the default; commas do not split.
  EXPECT_EQ(g.tags, (Words{"x,y", "z", ""}));
}

TEST(ParseOptionWords, ValueWordMayLookLikeAnOption) {
  Garden g;
  g.parse({"--name", "--water"});
  EXPECT_EQ(g.name, "--water");
  EXPECT_FALSE(g.water);
}

TEST(ParseOptionWords, UnknownHelpIsAHelpRequest) {
  Garden g;
  EXPECT_TRUE(g.parse({"--help"}).helpRequested);
  EXPECT_TRUE(g.parse({"-wh"}).helpRequested);
}

TEST(ParseOptionWords, ErrorMessages) {
  struct Case {
    Words words;
    std::string message;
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
    try {
      g.parse(c.words);
      ADD_FAILURE() << "accepted " << c.words.front();
    } catch (const cli::ParseError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST(OptionSet, RejectsDuplicateNamesAndLetters) {
  Garden g;
  std::string other;
  EXPECT_THROW(g.options.Text(&other, "name", "", "again"), std::logic_error);
  EXPECT_THROW(g.options.Text(&other, "nickname", "", "same letter", 'n'), std::logic_error);
}

}  // namespace
