#include "text/control_escaping.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  std::string in;
  std::string escaped;  // EscapeControls
  std::string encoded;  // PercentEncodeControls
};

TEST(ControlEscaping, ControlsNeverReachATerminalRaw) {
  const Case cases[] = {
      {"", "", ""},
      {"https://cdn.example/v.mp4?a=1&b=%20", "https://cdn.example/v.mp4?a=1&b=%20", "https://cdn.example/v.mp4?a=1&b=%20"},
      {"back\\slash \"quoted\"", "back\\slash \"quoted\"", "back\\slash \"quoted\""},
      // Non-ASCII text, U+00A0 just past the C1 range, and an encoded U+FFFD stay.
      {"caf\xc3\xa9 \xc2\xa0 \xe2\x82\xac \xf0\x9f\x98\x80 \xef\xbf\xbd", "caf\xc3\xa9 \xc2\xa0 \xe2\x82\xac \xf0\x9f\x98\x80 \xef\xbf\xbd",
       "caf\xc3\xa9 \xc2\xa0 \xe2\x82\xac \xf0\x9f\x98\x80 \xef\xbf\xbd"},
      {"a\nb\rc\td", R"(a\nb\rc\td)", "a%0Ab%0Dc%09d"},
      {"id\n{\"ok\":false}", R"(id\n{"ok":false})", "id%0A{\"ok\":false}"},
      {"\x1b[31mred\x1b[0m", R"(\x1b[31mred\x1b[0m)", "%1B[31mred%1B[0m"},
      {std::string("\x00\x01\x1f\x7f", 4), R"(\x00\x01\x1f\x7f)", "%00%01%1F%7F"},
      // C1 controls as UTF-8: NEL, CSI and the last one.
      {"a\xc2\x85z \xc2\x9b \xc2\x9f \xc2\x80", R"(a\u0085z \u009b \u009f \u0080)", "a%C2%85z %C2%9B %C2%9F %C2%80"},
      // Bytes that are not UTF-8: a raw CSI, a truncated sequence.
      {"x\x9b" "1m", R"(x\x9b1m)", "x%9B1m"},
      {"end\xe2\x82", R"(end\xe2\x82)", "end%E2%82"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text::EscapeControls(c.in), c.escaped) << c.escaped;
    EXPECT_EQ(text::PercentEncodeControls(c.in), c.encoded) << c.encoded;
  }
}

}  // namespace
