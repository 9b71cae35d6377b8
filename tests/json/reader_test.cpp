#include "json/reader.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace {

// A cursor walks only what the check accepted: no text of any other kind
// reaches one, nor a checked text that is gone by the time it walks.
static_assert(!std::is_constructible_v<json::Cursor, std::string_view>);
static_assert(!std::is_constructible_v<json::Cursor, std::string>);
static_assert(!std::is_constructible_v<json::Cursor, json::CheckedJSON&&>);
static_assert(!std::is_constructible_v<json::CheckedJSON, std::string>);
static_assert(!std::is_constructible_v<json::CheckedJSON, std::string_view>);

TEST(CheckJSON, RefusesAnUnfinishedValueAndLeavesTheTextAsItWas) {
  // The texts that would overrun a cursor or keep it from ending.
  const std::vector<std::string> unfinished = {"", "{", "[1,", R"({"a":)", R"("open)", "[[[]]", "tru", " "};
  for (const std::string& text : unfinished) {
    std::string kept = text;
    EXPECT_THROW(json::CheckJSON(std::move(kept)), json::DecodeError) << text;
    EXPECT_EQ(kept, text);
  }
}

TEST(CheckJSON, TakesOneValueWhoseCopiesAndReleaseStayValues) {
  json::CheckedJSON checked = json::CheckJSON(R"( {"error":[1,{"b":"}"}],"n":null} )");
  json::Cursor cursor(checked);
  std::string name;
  cursor.BeginObject();
  ASSERT_TRUE(cursor.NextMember(name));
  EXPECT_EQ(name, "error");
  const json::CheckedJSON copy = cursor.CopyValue();
  EXPECT_EQ(copy.Text(), R"([1,{"b":"}"}])");
  ASSERT_TRUE(cursor.NextMember(name));
  cursor.ReadNull();
  EXPECT_FALSE(cursor.NextMember(name));

  EXPECT_EQ(std::move(checked).Release(), R"( {"error":[1,{"b":"}"}],"n":null} )");
  // What is left is still one value.
  json::Cursor rest(checked);
  EXPECT_EQ(rest.Peek(), 'n');
}

}  // namespace
