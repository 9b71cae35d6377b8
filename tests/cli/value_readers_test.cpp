#include "cli/value_readers.h"

#include <gtest/gtest.h>

#include <limits>

#include "cli/parse_error.h"
#include "support/expect_throw.h"

namespace {

TEST(ReadInteger, AcceptsSignsBasePrefixesAndSeparators) {
  struct Case {
    const char* Text;
    std::int64_t Value;
  };
  const Case cases[] = {
      {"0", 0},
      {"42", 42},
      {"+7", 7},
      {"-7", -7},
      {"0x480", 1152},
      {"0X480", 1152},
      {"0xfF", 255},
      {"010", 8},
      {"0o17", 15},
      {"0O17", 15},
      {"0b101", 5},
      {"0B101", 5},
      {"1_000", 1000},
      {"0x_1F", 31},
      {"0_7", 7},
      {"-0b1_0", -2},
      {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
      {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
      {"0x7fffffffffffffff", std::numeric_limits<std::int64_t>::max()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cli::ReadInteger(c.Text), c.Value) << c.Text;
  }
}

TEST(ReadInteger, ComplaintsQuoteTheWholeText) {
  struct Case {
    std::string Text;
    std::string Complaint;
  };
  const Case cases[] = {
      {"", R"(strconv.ParseInt: parsing "": invalid syntax)"},
      {"abc", R"(strconv.ParseInt: parsing "abc": invalid syntax)"},
      {"-", R"(strconv.ParseInt: parsing "-": invalid syntax)"},
      {"+-1", R"(strconv.ParseInt: parsing "+-1": invalid syntax)"},
      {" 1", R"(strconv.ParseInt: parsing " 1": invalid syntax)"},
      {"1.5", R"(strconv.ParseInt: parsing "1.5": invalid syntax)"},
      {"09", R"(strconv.ParseInt: parsing "09": invalid syntax)"},
      {"0x", R"(strconv.ParseInt: parsing "0x": invalid syntax)"},
      {"0b2", R"(strconv.ParseInt: parsing "0b2": invalid syntax)"},
      {"1__0", R"(strconv.ParseInt: parsing "1__0": invalid syntax)"},
      {"_1", R"(strconv.ParseInt: parsing "_1": invalid syntax)"},
      {"1_", R"(strconv.ParseInt: parsing "1_": invalid syntax)"},
      {"-_1", R"(strconv.ParseInt: parsing "-_1": invalid syntax)"},
      {"0x_", R"(strconv.ParseInt: parsing "0x_": invalid syntax)"},
      {"9223372036854775808", R"(strconv.ParseInt: parsing "9223372036854775808": value out of range)"},
      {"-9223372036854775809", R"(strconv.ParseInt: parsing "-9223372036854775809": value out of range)"},
      {"0x10000000000000000", R"(strconv.ParseInt: parsing "0x10000000000000000": value out of range)"},
      // Overflow is noticed before a later bad character.
      {"99999999999999999999x", R"(strconv.ParseInt: parsing "99999999999999999999x": value out of range)"},
      {"1\n", R"(strconv.ParseInt: parsing "1\n": invalid syntax)"},
  };
  for (const Case& c : cases) {
    support::ExpectThrowWithMessage<cli::ValueError>([&] { cli::ReadInteger(c.Text); }, c.Complaint);
  }
}

TEST(ReadSwitch, AcceptsExactlyTheTwelveSpellings) {
  for (const char* on : {"1", "t", "T", "TRUE", "true", "True"}) {
    EXPECT_TRUE(cli::ReadSwitch(on)) << on;
  }
  for (const char* off : {"0", "f", "F", "FALSE", "false", "False"}) {
    EXPECT_FALSE(cli::ReadSwitch(off)) << off;
  }
  for (const char* bad : {"", "yes", "tRUE", "on", "2", " true"}) {
    support::ExpectThrowWithMessage<cli::ValueError>(
        [&] { cli::ReadSwitch(bad); }, "strconv.ParseBool: parsing \"" + std::string(bad) + "\": invalid syntax");
  }
}

}  // namespace
