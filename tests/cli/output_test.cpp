// The output's gate: what is hidden never leaves, whether a write holds it
// whole, in pieces, or in a longer word; and nothing waits past a line end.
#include "cli/output.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

struct Case {
  std::vector<std::string> Hidden;
  std::vector<std::string> Writes;
  std::string Shown;
};

TEST(OutputGate, HiddenTextNeverLeavesWhateverTheWrites) {
  const std::string key = "sk-secret-123";
  const Case cases[] = {
      {{}, {"plain\n"}, "plain\n"},
      {{key}, {"bad key Bearer sk-secret-123\n"}, "bad key Bearer ***\n"},
      {{key}, {"sk-secret-123 refused; sk-secret-123\n"}, "*** refused; ***\n"},
      // Part of a longer word is still the key.
      {{key}, {"keysk-secret-1234\n"}, "key***4\n"},
      // Split across writes, at every kind of place.
      {{key}, {"a sk-", "secret", "-123 b\n"}, "a *** b\n"},
      {{key}, {"s", "k", "-secret-12", "3"}, "***"},
      // A beginning that does not go on is written as it was.
      {{key}, {"sk-sec", "ond\n"}, "sk-second\n"},
      {{key}, {"ends with sk-"}, "ends with sk-"},
      // Of two hidden texts, the longer where both start.
      {{"secret", "secret-more"}, {"a secret-more b secret\n"}, "a *** b ***\n"},
      {{"pw-one", key}, {"sk-secret-123 pw-one\n"}, "*** ***\n"},
      // Of two that overlap, the one that begins first, though it ends later.
      {{"bcd-1234", "abcd-12345"}, {"xabcd-12345\n"}, "x***\n"},
      {{"abcd-1234", "cd-123456"}, {"abcd-123456\n"}, "***56\n"},
      // Sharing a beginning, neither holds the other back.
      {{"sk-shared-1", "sk-shared-2"}, {"sk-shared-1sk-shared-2sk-shared-3\n"}, "******sk-shared-3\n"},
      // A hidden text holding a line break is found within one write, not across two.
      {{"ab\ncdefgh"}, {"1 ab\ncdefgh 2\n"}, "1 *** 2\n"},
      {{"ab\ncdefgh"}, {"1 ab\n", "cdefgh 2\n"}, "1 ab\ncdefgh 2\n"},
      {{"\nabcdefgh"}, {"Progress: 100%\n", "abcdefgh\n"}, "Progress: 100%\nabcdefgh\n"},
      {{"\nabcdefgh"}, {"Progress: 100%\nabcdefgh\n"}, "Progress: 100%***\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Shown);
    cli::MemoryStream out;
    cli::MemoryStream err;
    {
      const cli::Output output(out, err);
      for (const std::string& secret : c.Hidden) output.Hide(secret);
      for (const std::string& piece : c.Writes) {
        output.Out().Write(piece);
        output.Notice(piece);
      }
    }
    EXPECT_EQ(out.Text(), c.Shown);
    EXPECT_EQ(err.Text(), c.Shown);
  }
}

// Only what could still become a hidden text waits; a whole line leaves at once.
TEST(OutputGate, AWholeLineLeavesWithItsWrite) {
  cli::MemoryStream out;
  cli::MemoryStream err;
  const cli::Output output(out, err);
  output.Hide("sk-secret-123");
  output.Result("line one\n");
  EXPECT_EQ(out.Text(), "line one\n");
  output.Result("almost sk-secr");
  EXPECT_EQ(out.Text(), "line one\nalmost ");
  output.Flush();
  EXPECT_EQ(out.Text(), "line one\nalmost sk-secr");
}

// What is written up to a line feed leaves with that write, whatever the
// hidden texts begin with: only the start of a line can wait.
TEST(OutputGate, NothingWaitsPastALineFeed) {
  struct Step {
    std::string Write;
    std::string ShownAfter;  // everything the stream has received after the write
  };
  const std::vector<std::pair<std::vector<std::string>, std::vector<Step>>> cases = {
      // A password written "%0A..." in the base URL reads as a line feed and more.
      {{"\nabcdefgh"},
       {{"Status: completed\n", "Status: completed\n"},
        {"Progress: 100%\n", "Status: completed\nProgress: 100%\n"},
        {"\nabc", "Status: completed\nProgress: 100%\n\n"}}},
      {{"sk-secret-123", "ab\ncdefgh"},
       {{"a line\nsk-sec", "a line\n"}, {"ret-123\nab", "a line\n***\n"}, {"\n", "a line\n***\nab\n"}}},
  };
  for (const auto& [hidden, steps] : cases) {
    cli::MemoryStream inner;
    text::PatternAutomaton automaton;
    for (const std::string& secret : hidden) automaton.Add(secret);
    cli::HidingStream stream(inner, automaton);
    for (const Step& step : steps) {
      stream.Write(step.Write);
      EXPECT_EQ(inner.Text(), step.ShownAfter) << testing::PrintToString(step.Write);
    }
  }
}

// The gate's result by its definition, over the whole stream at once: every
// occurrence of a hidden text counts, unless it runs across the end of a write
// with a line feed between its start and that end; of those, the one that
// begins first, and of those the longest, is hidden, then the search goes on
// after it.
std::string hiddenByDefinition(const std::vector<std::string>& hidden, const std::vector<std::string>& writes) {
  std::string all;
  std::vector<std::size_t> ends;
  for (const std::string& w : writes) {
    all += w;
    ends.push_back(all.size());
  }
  auto counts = [&](std::size_t start, std::size_t end) {
    for (const std::size_t writeEnd : ends) {
      if (start < writeEnd && writeEnd < end && all.find('\n', start) < writeEnd) return false;
    }
    return true;
  };
  std::string shown;
  std::size_t done = 0;
  for (;;) {
    std::size_t bestStart = std::string::npos;
    std::size_t bestEnd = 0;
    for (const std::string& secret : hidden) {
      for (std::size_t at = all.find(secret, done); at != std::string::npos; at = all.find(secret, at + 1)) {
        if (at > bestStart) break;
        if (!counts(at, at + secret.size())) continue;
        if (at < bestStart || at + secret.size() > bestEnd) {
          bestStart = at;
          bestEnd = at + secret.size();
        }
        break;
      }
    }
    if (bestStart == std::string::npos) break;
    shown += all.substr(done, bestStart - done) + "***";
    done = bestEnd;
  }
  return shown + all.substr(done);
}

// Random hidden texts and writes over a small alphabet, line feeds among it,
// against the definition; after a write that ends a line, the stream has
// received all of it.
TEST(OutputGate, HidesWhatTheDefinitionHidesWhateverTheWrites) {
  std::mt19937 random(20250101);
  const std::string alphabet = "ab\n";
  auto pick = [&](std::size_t low, std::size_t high) {
    return std::uniform_int_distribution<std::size_t>(low, high)(random);
  };
  auto word = [&](std::size_t length) {
    std::string out;
    for (std::size_t i = 0; i < length; ++i) out += alphabet[pick(0, alphabet.size() - 1)];
    return out;
  };
  for (int round = 0; round < 20000; ++round) {
    std::vector<std::string> hidden;
    for (std::size_t n = pick(1, 3); n > 0; --n) hidden.push_back(word(pick(1, 4)));
    std::vector<std::string> writes;
    for (std::size_t n = pick(1, 5); n > 0; --n) writes.push_back(word(pick(0, 6)));
    SCOPED_TRACE(testing::PrintToString(hidden) + " " + testing::PrintToString(writes));

    cli::MemoryStream inner;
    text::PatternAutomaton automaton;
    for (const std::string& secret : hidden) automaton.Add(secret);
    cli::HidingStream stream(inner, automaton);
    std::vector<std::string> written;
    for (const std::string& w : writes) {
      stream.Write(w);
      written.push_back(w);
      if (!w.empty() && w.back() == '\n') {
        ASSERT_EQ(inner.Text(), hiddenByDefinition(hidden, written));
      }
    }
    stream.Flush();
    ASSERT_EQ(inner.Text(), hiddenByDefinition(hidden, writes));
  }
}

}  // namespace
