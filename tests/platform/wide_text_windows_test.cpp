#include "platform/wide_text_windows.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Text cut anywhere into three pieces widens to what the whole text does,
// with characters of one to four bytes.
TEST(PieceWidener, TextCutAnywhereWidensAsAWhole) {
  const std::string text = "a\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80z";  // "aé日😀z"
  const std::wstring whole = L"a\u00e9\u65e5\U0001F600z";
  ASSERT_EQ(platform::Widen(text), whole);
  for (std::size_t first = 0; first <= text.size(); ++first) {
    for (std::size_t second = first; second <= text.size(); ++second) {
      platform::PieceWidener widener;
      std::wstring wide = widener.Next(text.substr(0, first));
      wide += widener.Next(text.substr(first, second - first));
      wide += widener.Next(text.substr(second));
      wide += widener.Finish();
      EXPECT_EQ(wide, whole) << "cut at " << first << " and " << second;
    }
  }
}

// Only the start of a character waits; what comes before it goes at once.
TEST(PieceWidener, HoldsBackOnlyAnUnfinishedCharacter) {
  platform::PieceWidener widener;
  EXPECT_EQ(widener.Next("ok \xE6\x97"), L"ok ");
  EXPECT_EQ(widener.Next("\xA5!"), L"\u65e5!");
  EXPECT_EQ(widener.Finish(), L"");
  EXPECT_EQ(widener.Next("\xF0\x9F"), L"");
  const std::wstring end = widener.Finish();
  EXPECT_FALSE(end.empty());
  EXPECT_EQ(end.find_first_not_of(L'\uFFFD'), std::wstring::npos);
  EXPECT_EQ(widener.Finish(), L"");
}

}  // namespace
