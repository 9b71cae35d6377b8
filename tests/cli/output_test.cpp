// The output's gate: what is hidden never leaves, whether a write holds it
// whole, in pieces, or in a longer word.
#include "cli/output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Case {
  std::vector<std::string> hidden;
  std::vector<std::string> writes;
  std::string shown;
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    cli::MemoryStream out;
    cli::MemoryStream err;
    {
      const cli::Output output(out, err);
      for (const std::string& secret : c.hidden) output.Hide(secret);
      for (const std::string& piece : c.writes) {
        output.Out().Write(piece);
        output.Notice(piece);
      }
    }
    EXPECT_EQ(out.Text(), c.shown);
    EXPECT_EQ(err.Text(), c.shown);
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

}  // namespace
