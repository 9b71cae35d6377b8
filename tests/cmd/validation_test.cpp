// Command lines the commands (or the parser) reject before any request is
// made: one envelope on standard error, nothing on standard output.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "in_process.h"
#include "support/command_line.h"

namespace {

struct Case {
  std::vector<std::string> Args;
  int Exit;
  std::string Type;
  std::string Subtype;
  std::string Message;
  std::string Param;
};

TEST(Validation, EachRejectionIsOneEnvelopeWithItsExitCode) {
  const std::string badFrames = "--num-frames must be <= 441 and match 8n + 1";
  const std::vector<Case> cases = {
      // image generate
      {{"image", "generate"}, 2, "validation", "missing_required_flag", "missing --prompt", "--prompt"},
      {{"image", "generate", "--prompt", "p", "--size", ""},
       2,
       "validation",
       "missing_required_flag",
       "missing --size",
       "--size"},
      {{"image", "generate", "--prompt", "p", "--model", "oxlen-video-v2.0"},
       2,
       "validation",
       "invalid_model",
       "unsupported image model \"oxlen-video-v2.0\"",
       "--model"},
      // Checked before a dry run prints anything.
      {{"--dry-run", "image", "generate", "--prompt", "p", "--model", "x"},
       2,
       "validation",
       "invalid_model",
       "unsupported image model \"x\"",
       "--model"},
      // video generate: prompt, frames, rate, mode, keyframes, in that order.
      {{"video", "generate", "--num-frames", "0"},
       2,
       "validation",
       "missing_required_flag",
       "missing --prompt",
       "--prompt"},
      {{"video", "generate", "--prompt", "p", "--num-frames", "120", "--frame-rate", "0"},
       2,
       "validation",
       "invalid_num_frames",
       badFrames,
       "--num-frames"},
      {{"video", "generate", "--prompt", "p", "--num-frames", "449"},
       2,
       "validation",
       "invalid_num_frames",
       badFrames,
       "--num-frames"},
      {{"video", "generate", "--prompt", "p", "--frame-rate", "61", "--mode", "x"},
       2,
       "validation",
       "invalid_frame_rate",
       "--frame-rate must be between 1 and 60",
       "--frame-rate"},
      {{"video", "generate", "--prompt", "p", "--mode", "Keyframes"},
       2,
       "validation",
       "invalid_mode",
       "unsupported video mode \"Keyframes\"",
       "--mode"},
      {{"--dry-run", "video", "generate", "--prompt", "p", "--mode", "keyframes", "--image", "a.png"},
       2,
       "validation",
       "invalid_keyframes",
       "--mode keyframes requires at least two --image values",
       "--image"},
      // schema
      {{"schema", "image"}, 2, "validation", "unknown_schema", "unknown schema \"image\"", "command"},
      // Parser failures are internal errors.
      {{"schema"}, 1, "internal", "unknown", "accepts 1 arg(s), received 0", ""},
      {{"key", "set"}, 1, "internal", "unknown", "accepts 1 arg(s), received 0", ""},
      {{"video", "status"}, 1, "internal", "unknown", "accepts 1 arg(s), received 0", ""},
      {{"video", "status", "a", "b"}, 1, "internal", "unknown", "accepts 1 arg(s), received 2", ""},
      {{"video", "generate", "--prompt", "p", "--num-frames", "x"},
       1,
       "internal",
       "unknown",
       "invalid argument \"x\" for \"--num-frames\" flag: strconv.ParseInt: parsing \"x\": invalid syntax",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(support::CommandLine(c.Args));
    const inprocess::Ran r = inprocess::Run(c.Args);
    EXPECT_EQ(r.Exit, c.Exit);
    EXPECT_EQ(r.Out, "");
    ASSERT_TRUE(r.Err.ends_with("}\n")) << r.Err;
    ASSERT_EQ(r.Err.find('\n'), r.Err.size() - 1) << r.Err;
    const nlohmann::json envelope = nlohmann::json::parse(r.Err);
    EXPECT_EQ(envelope["ok"], false);
    const nlohmann::json& error = envelope["error"];
    EXPECT_EQ(error["type"], c.Type);
    EXPECT_EQ(error["subtype"], c.Subtype);
    EXPECT_EQ(error["message"], c.Message);
    EXPECT_EQ(error.value("param", ""), c.Param);
  }
}

}  // namespace
