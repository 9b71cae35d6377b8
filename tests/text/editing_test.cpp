/*
 * Checks the helpers for trimming, replacing and ASCII case, with most cases at the edge of what
 * each may touch: bytes outside ASCII, broken UTF-8 and empty arguments.
 */
#include <gtest/gtest.h>

#include "text/ascii_case.h"
#include "text/replacing.h"
#include "text/trimming.h"

namespace {

TEST(TrimUnicodeSpace, TrimsUnicodeWhiteSpaceOnly) {
  EXPECT_EQ(text::TrimUnicodeSpace(" \t\r\n\v\f x y \r"), "x y");
  EXPECT_EQ(text::TrimUnicodeSpace("\xe2\x80\x83x\xc2\x85"), "x");      // em space, next line
  EXPECT_EQ(text::TrimUnicodeSpace("\xef\xbb\xbfx"), "\xef\xbb\xbfx");  // byte-order mark stays
  // 0xA0 is a no-break space as a code point, but as a lone byte it is not valid UTF-8 and must
  // not be trimmed.
  EXPECT_EQ(text::TrimUnicodeSpace("\xa0x\xc2"), "\xa0x\xc2");          // broken sequences stay
  EXPECT_EQ(text::TrimUnicodeSpace(" \xc2\xa0 "), "");
}

TEST(TrimASCIISpace, TrimsTheSixASCIIBlanksAndNothingElse) {
  EXPECT_EQ(text::TrimASCIISpace(" \t\r\n\v\f x y \r"), "x y");
  EXPECT_EQ(text::TrimASCIISpace("\xc2\xa0x\xc2\xa0"), "\xc2\xa0x\xc2\xa0");  // no-break space stays
  EXPECT_EQ(text::TrimASCIISpace(" \t "), "");
  EXPECT_EQ(text::TrimASCIISpace(""), "");
}

TEST(ReplaceAll, ReplacesLeftToRightWithoutRescanningTheReplacement) {
  EXPECT_EQ(text::ReplaceAll("a\\b\"c", "\\", "\\\\"), "a\\\\b\"c");
  // The match at 0 uses up two letters and the search goes on at 2, where one is left: "ba", not
  // "ab".
  EXPECT_EQ(text::ReplaceAll("aaa", "aa", "b"), "ba");
  EXPECT_EQ(text::ReplaceAll("x\ny\n", "\n", "\n  "), "x\n  y\n  ");
  EXPECT_EQ(text::ReplaceAll("aa", "a", "aa"), "aaaa");
  // An empty pattern matches nothing, rather than every position.
  EXPECT_EQ(text::ReplaceAll("abc", "", "-"), "abc");
}

TEST(ASCIICase, ChangesASCIILettersOnly) {
  // The characters @ [ ` { are the direct neighbours of the two letter ranges, where an off-by-one
  // bound would show.
  EXPECT_EQ(text::ASCIILower("AbZ@[`{\xc3\x84"), "abz@[`{\xc3\x84");
  EXPECT_EQ(text::ASCIIUpper("aBz@[`{\xc3\xa4-"), "ABZ@[`{\xc3\xa4-");
  EXPECT_TRUE(text::EqualASCIIFold("Content-Type", "content-TYPE"));
  // These differ only in bit 0x20, just as A and a do, so ignoring that bit without a letter check
  // would make them equal.
  EXPECT_FALSE(text::EqualASCIIFold("@", "`"));
  EXPECT_FALSE(text::EqualASCIIFold("ab", "abc"));
}

}  // namespace
