#include "text/quoting.h"

#include <gtest/gtest.h>

#include "text/printable_runes.h"

namespace {

TEST(Quote, EscapesLikeErrorMessagesShowValues) {
  struct Case {
    std::string In;
    std::string Out;
  };
  const Case cases[] = {
      {"", R"("")"},
      {"plain words", R"("plain words")"},
      {"say \"hi\" \\ now", R"("say \"hi\" \\ now")"},
      {"'single'", R"("'single'")"},
      {"\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
      {std::string("\x00\x01\x1f\x7f", 4), R"("\x00\x01\x1f\x7f")"},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\""},
      // Invalid UTF-8: a lone continuation byte, a truncated sequence, an overlong form, a surrogate.
      {"a\x80z", R"("a\x80z")"},
      {"\xe2\x82", R"("\xe2\x82")"},
      {"\xc0\xaf", R"("\xc0\xaf")"},
      {"\xed\xa0\x80", R"("\xed\xa0\x80")"},
      // Valid but not printable: C1 control, no-break space, line separator, BOM, private use, unassigned plane.
      {"\xc2\x85", R"("\u0085")"},
      {"\xc2\xa0", R"("\u00a0")"},
      {"\xe2\x80\xa8", R"("\u2028")"},
      {"\xef\xbb\xbf", R"("\ufeff")"},
      {"\xee\x80\x80", R"("\ue000")"},
      {"\xf3\xa0\x80\x81", R"("\U000e0001")"},
      // A valid U+FFFD is printable and kept.
      {"\xef\xbf\xbd", "\"\xef\xbf\xbd\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text::Quote(c.In), c.Out) << c.Out;
  }
}

TEST(Quote, RuneUsesSingleQuotes) {
  EXPECT_EQ(text::QuoteRune(U'x'), "'x'");
  EXPECT_EQ(text::QuoteRune(U'\''), R"('\'')");
  // Only the surrounding kind of quote is escaped: the double quote stays here, as the single
  // quote does in Quote.
  EXPECT_EQ(text::QuoteRune(U'"'), R"('"')");
  EXPECT_EQ(text::QuoteRune(U'\\'), R"('\\')");
  EXPECT_EQ(text::QuoteRune(U'\n'), R"('\n')");
  EXPECT_EQ(text::QuoteRune(0x01), R"('\x01')");
  // The argument is a code point, not a byte: U+00C3 is printable and comes out as its two UTF-8
  // bytes, c3 83.
  EXPECT_EQ(text::QuoteRune(0xC3), "'\xc3\x83'");
  EXPECT_EQ(text::QuoteRune(0x85), R"('\u0085')");
}

TEST(Quote, ListUsesBackQuotesWhereTheyCanHoldTheWord) {
  EXPECT_EQ(text::QuoteListBackquoted({"a"}), "[`a`]");
  // A tab may stand unescaped between back quotes.
  EXPECT_EQ(text::QuoteListBackquoted({"a", "b c", "tab\there"}), "[`a` `b c` `tab\there`]");
  // A back quote, a newline, invalid UTF-8 or a byte-order mark each bring the double-quoted form
  // with its escapes.
  EXPECT_EQ(text::QuoteListBackquoted({"back`quote", "new\nline", "\xff", "\xef\xbb\xbf"}),
            R"(["back`quote" "new\nline" "\xff" "\ufeff"])");
  EXPECT_EQ(text::QuoteListBackquoted({}), "[]");
}

TEST(Quote, PrintableRunes) {
  EXPECT_TRUE(text::IsPrintableRune(U' '));
  EXPECT_TRUE(text::IsPrintableRune(U'~'));
  EXPECT_FALSE(text::IsPrintableRune(U'\t'));
  EXPECT_FALSE(text::IsPrintableRune(0x7F));
  EXPECT_TRUE(text::IsPrintableRune(0xA1));
  EXPECT_FALSE(text::IsPrintableRune(0xAD));  // soft hyphen, a format character
  EXPECT_TRUE(text::IsPrintableRune(0x4E2D));
  // Unlike U+0020, which counts as printable above, this space must be escaped to be seen.
  EXPECT_FALSE(text::IsPrintableRune(0x3000));  // ideographic space
  EXPECT_TRUE(text::IsPrintableRune(0x1F600));
  // The highest code point, a noncharacter, so the upper end of the range is covered too.
  EXPECT_FALSE(text::IsPrintableRune(0x10FFFF));
}

}  // namespace
