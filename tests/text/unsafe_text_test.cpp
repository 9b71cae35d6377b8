#include "text/unsafe_text.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  std::string In;
  std::string Escaped;  // EscapeUnsafe
  std::string Encoded;  // PercentEncodeUnsafe
};

TEST(UnsafeText, NothingThatBreaksOrReordersALineReachesATerminalRaw) {
  const Case cases[] = {
      {"", "", ""},
      {"https://cdn.example/v.mp4?a=1&b=%20", "https://cdn.example/v.mp4?a=1&b=%20",
       "https://cdn.example/v.mp4?a=1&b=%20"},
      // The backslash is escaped too, so an escaped line feed and the text "\n" differ.
      {"back\\slash \"quoted\"", R"(back\\slash "quoted")", "back%5Cslash \"quoted\""},
      {"a\\nb", R"(a\\nb)", "a%5Cnb"},
      // Non-ASCII text, U+00A0 just past the C1 range, an encoded U+FFFD, the
      // neighbours of the separators and of the bidirectional ranges stay.
      {"caf\xc3\xa9 \xc2\xa0 \xe2\x82\xac \xf0\x9f\x98\x80 \xef\xbf\xbd",
       "caf\xc3\xa9 \xc2\xa0 \xe2\x82\xac \xf0\x9f\x98\x80 \xef\xbf\xbd",
       "caf\xc3\xa9 \xc2\xa0 \xe2\x82\xac \xf0\x9f\x98\x80 \xef\xbf\xbd"},
      {"\xe2\x80\xa7 \xe2\x80\xaf \xe2\x81\xa5 \xe2\x81\xaa \xd8\xb9\xd8\xb1\xd8\xa8\xd9\x8a",
       "\xe2\x80\xa7 \xe2\x80\xaf \xe2\x81\xa5 \xe2\x81\xaa \xd8\xb9\xd8\xb1\xd8\xa8\xd9\x8a",
       "\xe2\x80\xa7 \xe2\x80\xaf \xe2\x81\xa5 \xe2\x81\xaa \xd8\xb9\xd8\xb1\xd8\xa8\xd9\x8a"},
      {"a\nb\rc\td", R"(a\nb\rc\td)", "a%0Ab%0Dc%09d"},
      {"id\n{\"ok\":false}", R"(id\n{"ok":false})", "id%0A{\"ok\":false}"},
      {"\x1b[31mred\x1b[0m", R"(\x1b[31mred\x1b[0m)", "%1B[31mred%1B[0m"},
      // NUL, vertical tab, form feed, the information separators, DEL.
      {std::string("\x00\x01\x0b\x0c\x1c\x1d\x1e\x1f\x7f", 9), R"(\x00\x01\x0b\x0c\x1c\x1d\x1e\x1f\x7f)",
       "%00%01%0B%0C%1C%1D%1E%1F%7F"},
      // C1 controls as UTF-8: NEL, CSI and the last one.
      {"a\xc2\x85z \xc2\x9b \xc2\x9f \xc2\x80", R"(a\u0085z \u009b \u009f \u0080)", "a%C2%85z %C2%9B %C2%9F %C2%80"},
      // Line and paragraph separators.
      {"running\xe2\x80\xa8Status: completed\xe2\x80\xa9", R"(running\u2028Status: completed\u2029)",
       "running%E2%80%A8Status: completed%E2%80%A9"},
      // Bidirectional embeddings, overrides and isolates, both ends of both ranges.
      {"\xe2\x80\xaa\xe2\x80\xae \xe2\x81\xa6\xe2\x81\xa9", R"(\u202a\u202e \u2066\u2069)",
       "%E2%80%AA%E2%80%AE %E2%81%A6%E2%81%A9"},
      // Bytes that are not UTF-8: a raw CSI, a truncated sequence.
      {"x\x9b"
       "1m",
       R"(x\x9b1m)", "x%9B1m"},
      {"end\xe2\x82", R"(end\xe2\x82)", "end%E2%82"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text::EscapeUnsafe(c.In), c.Escaped) << c.Escaped;
    EXPECT_EQ(text::PercentEncodeUnsafe(c.In), c.Encoded) << c.Encoded;
  }
}

}  // namespace
