// The automaton against the definition of its states, over every text of a
// small alphabet: after each byte, the longest end of what was read that
// begins a pattern, and the longest pattern that ends there.
#include "text/pattern_automaton.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Expected {
  std::size_t Depth = 0;
  std::size_t Match = 0;
};

Expected byDefinition(const std::vector<std::string>& patterns, const std::string& read) {
  Expected expected;
  for (std::size_t length = 1; length <= read.size(); ++length) {
    const std::string end = read.substr(read.size() - length);
    for (const std::string& pattern : patterns) {
      if (pattern.starts_with(end)) expected.Depth = length;
      if (pattern == end) expected.Match = length;
    }
  }
  return expected;
}

// Every text up to the given length over the alphabet, in order.
std::vector<std::string> allTexts(const std::string& alphabet, std::size_t longest) {
  std::vector<std::string> texts = {""};
  for (std::size_t at = 0; at < texts.size(); ++at) {
    if (texts[at].size() == longest) continue;
    for (const char c : alphabet) texts.push_back(texts[at] + c);
  }
  return texts;
}

TEST(PatternAutomaton, EachStateIsTheLongestEndThatBeginsAPattern) {
  const std::vector<std::vector<std::string>> patternSets = {
      {"a"},
      {"ab", "b"},
      {"aab", "ab", "bab"},
      {"abab", "ba", "bbb"},
      {"a\nb", "\nbb", "b\n"},
      // Bytes above 0x7f are bytes like any other.
      {"\xff\x80", "\x80\xff\x80"},
  };
  for (const auto& patterns : patternSets) {
    text::PatternAutomaton automaton;
    std::string alphabet;
    for (const std::string& pattern : patterns) {
      automaton.Add(pattern);
      for (const char c : pattern) {
        if (alphabet.find(c) == std::string::npos) alphabet += c;
      }
    }
    alphabet += 'z';  // begins nothing
    for (const std::string& text : allTexts(alphabet, 6)) {
      SCOPED_TRACE(testing::PrintToString(patterns) + " over " + testing::PrintToString(text));
      text::PatternAutomaton::State state = text::PatternAutomaton::Start;
      for (std::size_t i = 0; i < text.size(); ++i) {
        state = automaton.Next(state, static_cast<unsigned char>(text[i]));
      }
      const Expected expected = byDefinition(patterns, text);
      ASSERT_EQ(automaton.Depth(state), expected.Depth);
      ASSERT_EQ(automaton.MatchLength(state), expected.Match);
    }
  }
}

TEST(PatternAutomaton, EmptyAndRepeatedPatternsChangeNothing) {
  text::PatternAutomaton automaton;
  EXPECT_TRUE(automaton.Empty());
  automaton.Add("");
  EXPECT_TRUE(automaton.Empty());
  automaton.Add("ab");
  automaton.Add("ab");
  EXPECT_FALSE(automaton.Empty());
  const auto state = automaton.Next(automaton.Next(text::PatternAutomaton::Start, 'a'), 'b');
  EXPECT_EQ(automaton.MatchLength(state), 2u);
}

}  // namespace
