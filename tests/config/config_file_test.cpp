#include "config/config_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/expect_throw.h"

namespace {

TEST(ParseAPIKey, ReadingRule) {
  struct Case {
    const char* Name;
    std::string Content;
    std::string Want;
  };
  const std::vector<Case> cases = {
      {"as written", "api_key: \"sk-123\"\n", "sk-123"},
      {"escaped quotes and backslashes", "api_key: \"a\\\"b\\\\c\"\n", "a\"b\\c"},
      {"unquoted value", "api_key: sk-123\n", "sk-123"},
      {"no blank after colon", "api_key:\"sk-123\"\n", "sk-123"},
      {"indented, trailing blanks", "   \t api_key: \"sk-123\"   \t\n", "sk-123"},
      {"blanks inside quotes kept", "api_key: \"  sk 123 \"\n", "  sk 123 "},
      {"no final line feed", "api_key: \"sk-123\"", "sk-123"},
      {"Windows line ends", "other: 1\r\napi_key: \"sk-123\"\r\n", "sk-123"},
      {"Unicode blanks trimmed",
       "\xc2\xa0"
       "api_key: \"sk\"\xe3\x80\x80\n",
       "sk"},
      {"capitals do not match", "API_KEY: \"sk\"\n", ""},
      {"blank before colon does not match", "api_key : \"sk\"\n", ""},
      {"comment does not match", "# api_key: \"sk\"\n", ""},
      {"byte-order mark keeps the line from matching",
       "\xef\xbb\xbf"
       "api_key: \"sk\"\n",
       ""},
      {"single quotes are part of the key", "api_key: 'sk'\n", "'sk'"},
      {"trailing comment joins the key", "api_key: \"sk\" # note\n", "sk\" # note"},
      {"every surrounding quote removed", "api_key: \"\"sk\"\"\n", "sk"},
      {"first key line wins even when empty", "api_key:\napi_key: \"sk\"\n", ""},
      {"other lines ignored", "# c\n\nbase_url: x\napi_key: \"sk\"\nmore: y\n", "sk"},
      {"quote escape undone before backslash pairs", "api_key: \"a\\\\\"b\"\n", "a\\\"b"},
      {"lone backslash kept", "api_key: \"a\\b\"\n", "a\\b"},
      {"key that ended in a quote comes back with a backslash", "api_key: \"abc\\\"\"\n", "abc\\"},
      {"key with a line break comes back up to the break", "api_key: \"ab\ncd\"\n", "ab"},
      {"empty file", "", ""},
      {"only quotes", "api_key: \"\"\n", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(config::ParseAPIKey(c.Content), c.Want) << c.Name;
  }
}

TEST(Quote, EscapesOnlyBackslashAndDoubleQuote) {
  EXPECT_EQ(config::QuoteForFile("sk-123"), "\"sk-123\"");
  EXPECT_EQ(config::QuoteForFile("a\\b\"c"), "\"a\\\\b\\\"c\"");
  // A backslash and a quote each gain one backslash, which puts \\\" between the outer quotes.
  // Escaping the quote first and the backslash second would double the added backslash too.
  EXPECT_EQ(config::QuoteForFile("\\\""), "\"\\\\\\\"\"");
  // A line feed passes through unescaped, so quoting alone does not keep a key on one line.
  // CheckFileCanHold has to refuse such keys.
  EXPECT_EQ(config::QuoteForFile("tab\there é\nnext"), "\"tab\there é\nnext\"");
  EXPECT_EQ(config::QuoteForFile(""), "\"\"");
}

// Every key the file accepts reads back unchanged, and every key that would
// not is refused: checked over all short keys of a troublesome alphabet.
TEST(CheckFileCanHold, AcceptsExactlyTheKeysThatSurviveTheFile) {
  const std::vector<std::string> alphabet = {"a", "\\", "\"", " ", "\t", "\r", "\n", "\xc2\xa0", "\xc2", "'"};
  std::vector<std::string> keys;
  std::vector<std::string> shorter = {""};
  // Appends each piece to each key one piece shorter, giving 10 + 100 + 1000 + 10000 = 11110 keys.
  // Length counts pieces, not bytes, since the no-break space takes two.
  for (int length = 1; length <= 4; ++length) {
    std::vector<std::string> longer;
    for (const std::string& key : shorter) {
      for (const std::string& piece : alphabet) {
        longer.push_back(key + piece);
      }
    }
    keys.insert(keys.end(), longer.begin(), longer.end());
    shorter = std::move(longer);
  }
  int accepted = 0;
  for (const std::string& key : keys) {
    bool refused = false;
    try {
      config::CheckFileCanHold(key);
    } catch (const std::runtime_error&) {
      refused = true;
    }
    // Refused keys make the trip as well, because only that can show that the refusal was needed.
    std::string readBack = config::ParseAPIKey("api_key: " + config::QuoteForFile(key) + "\n");
    if (!refused) {
      ++accepted;
      EXPECT_EQ(readBack, key) << "accepted key changes on the way through the file";
    } else if (key.find('\r') == std::string::npos) {  // carriage returns are refused outright
      EXPECT_NE(readBack, key) << "refused a key the file could hold";
    }
  }
  // Without this floor the loop would also pass if the parser returned nothing useful and the
  // check refused every key.
  EXPECT_GT(accepted, 1000);
}

TEST(CheckFileCanHold, ErrorsSayWhy) {
  struct Case {
    std::string Key, Message;
  };
  const Case cases[] = {
      {"sk\n123", "api key contains a line break and cannot be saved to the config file"},
      {"sk\r123", "api key contains a line break and cannot be saved to the config file"},
      {"sk-123\"", "api key ends with a double quote and cannot be saved to the config file"},
  };
  for (const Case& c : cases) {
    support::ExpectThrowWithMessage<std::runtime_error>([&] { config::CheckFileCanHold(c.Key); }, c.Message);
  }
  EXPECT_NO_THROW(config::CheckFileCanHold("\"sk\\\"x\\"));
}

}  // namespace
