// What a refused write on standard output means, decided in one place.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "in_process.h"

namespace {

struct Case {
  std::vector<std::string> Args;
  int Exit;
};

TEST(Output, OnlyAResultThatCannotBeWrittenFailsTheCommand) {
  const std::vector<Case> cases = {
      // Help and the version are owed to no one.
      {{"--help"}, 0},
      {{"--version"}, 0},
      {{"video"}, 0},
      {{"help", "video"}, 0},
      // A completion answer goes to a shell that asked and may have gone.
      {{"__complete", "vi"}, 0},
      // A document that cannot be printed is an internal error; a script cut
      // short would be installed broken.
      {{"completion", "bash"}, 1},
      {{"completion", "zsh"}, 1},
      {{"completion", "fish", "--no-descriptions"}, 1},
      {{"completion", "powershell"}, 1},
      {{"schema", "image.generate"}, 1},
      {{"--dry-run", "--base-url", "http://api.test", "image", "generate", "--prompt", "p"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Args[0] + " " + c.Args.back());
    inprocess::ClosedStream out;
    cli::MemoryStream err;
    EXPECT_EQ(cmd::Execute(c.Args, cli::Output(out, err)), c.Exit);
    if (c.Exit == 0) continue;
    const nlohmann::json envelope = nlohmann::json::parse(err.Text());
    EXPECT_EQ(envelope["error"]["type"], "internal");
    const std::string cause = std::make_error_code(std::errc::broken_pipe).message();
    EXPECT_EQ(envelope["error"]["message"], "write standard output: " + cause);
  }
}

}  // namespace
