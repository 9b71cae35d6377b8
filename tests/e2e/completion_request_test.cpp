// The request command through the built program: candidates for option values
// and positional words that come from a fixed set, line by line with the
// directive, next to the words that still fall back to file names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/command_line.h"
#include "support/run_binary.h"

namespace {

struct RequestCase {
  std::vector<std::string> Words;
  std::string Out;
};

TEST(CompletionRequest, FixedValuesForOptionsAndArguments) {
  const std::string bothImageModels = "oxlen-image-2.1-flash\noxlen-image-2.0-flash\n:4\n";
  const std::vector<RequestCase> cases = {
      {{"__complete", "image", "generate", "--model", ""}, bothImageModels},
      {{"__completeNoDesc", "image", "generate", "--model", ""}, bothImageModels},
      {{"__complete", "image", "generate", "--prompt", "a cat", "--model", "oxlen-image-2.0"},
       "oxlen-image-2.0-flash\n:4\n"},
      // The value after "=" is what is matched; the answer is the value alone.
      {{"__complete", "image", "generate", "--model=oxlen-image-2.1"}, "oxlen-image-2.1-flash\n:4\n"},
      {{"__complete", "image", "generate", "--model="}, bothImageModels},
      {{"__complete", "image", "generate", "--model", "nosuch"}, ":4\n"},
      {{"__complete", "video", "generate", "--model", ""}, "oxlen-video-v2.0\n:4\n"},
      {{"__complete", "video", "generate", "--mode", ""}, "keyframes\n:4\n"},
      {{"__complete", "video", "generate", "--prompt", "p", "--mode=k"}, "keyframes\n:4\n"},
      {{"__complete", "video", "generate", "--mode", "x"}, ":4\n"},
      {{"__complete", "video", "status", "--model", ""}, "oxlen-video-v2.0\n:4\n"},
      {{"__complete", "video", "status", "task-1", "--model", "o"}, "oxlen-video-v2.0\n:4\n"},
      {{"__complete", "schema", ""}, "image.generate\nvideo.generate\n:4\n"},
      {{"__complete", "schema", "v"}, "video.generate\n:4\n"},
      {{"__complete", "schema", "--dry-run", "i"}, "image.generate\n:4\n"},
      {{"__complete", "schema", "--base-url", "http://x", ""}, "image.generate\nvideo.generate\n:4\n"},
      // schema takes one word: nothing after it, not even file names.
      {{"__complete", "schema", "image.generate", ""}, ":4\n"},
      {{"__complete", "schema", "nosuch"}, ":4\n"},
      // Local paths are right for --image and free text for --prompt: the
      // shell may offer file names.
      {{"__complete", "image", "generate", "--image", ""}, ":0\n"},
      {{"__complete", "video", "generate", "--image", ""}, ":0\n"},
      {{"__complete", "image", "generate", "--prompt", ""}, ":0\n"},
      {{"__complete", "video", "status", "--model", "oxlen-video-v2.0", ""}, ":0\n"},
  };
  for (const RequestCase& c : cases) {
    SCOPED_TRACE(support::BracketedWords(c.Words));
    const support::RunResult r = support::Run(c.Words);
    EXPECT_EQ(r.Exit, 0);
    EXPECT_EQ(r.Out, c.Out);
    const std::string directive = c.Out.substr(c.Out.rfind(':'));
    const std::string names = directive == ":4\n" ? "ShellCompDirectiveNoFileComp" : "ShellCompDirectiveDefault";
    EXPECT_EQ(r.Err, "Completion ended with directive: " + names + "\n");
  }
}

}  // namespace
