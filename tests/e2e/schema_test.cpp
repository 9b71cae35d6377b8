// schema through the built program: both documents byte for byte, whatever
// the options and environment say, and the error for any other name.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/command_line.h"
#include "support/run_binary.h"

namespace {

// Runs the built program with `schema` and a name, and compares exit code, standard output and
// standard error exactly. The two raw strings are the expected documents down to key order,
// indentation and the final line feed. One test pairs each document with its name and runs it
// under every row of options and environment; the other passes names that must be refused. The
// tests share nothing but these constants, and each run is a process of its own.
const std::string imageSchema = R"({
  "command": "oxlen image generate",
  "description": "Generate or edit an image with Oxlen Image Flash and print result URL(s).",
  "endpoint": "POST https://api.oxlen.ai/v1/images/generations",
  "method": "POST",
  "models": [
    "oxlen-image-2.1-flash",
    "oxlen-image-2.0-flash"
  ],
  "flags": [
    {
      "name": "--prompt",
      "type": "string",
      "required": true,
      "description": "Text prompt or editing instruction."
    },
    {
      "name": "--size",
      "type": "string",
      "required": true,
      "default": "1024x768",
      "description": "Output image size, for example 1024x768."
    },
    {
      "name": "--model",
      "type": "string",
      "default": "oxlen-image-2.1-flash",
      "enum": [
        "oxlen-image-2.1-flash",
        "oxlen-image-2.0-flash"
      ],
      "description": "Oxlen image model."
    },
    {
      "name": "--image",
      "type": "string[]",
      "description": "Optional public URL, Data URI, or local path. Local paths are sent as Data URI."
    }
  ],
  "output": {
    "stderr": "diagnostics only",
    "stdout": "one result URL per line"
  }
}
)";

const std::string videoSchema = R"({
  "command": "oxlen video generate",
  "description": "Create a video task, poll until completion, and print the final video URL.",
  "endpoint": "POST https://api.oxlen.ai/v1/videos",
  "method": "POST",
  "models": [
    "oxlen-video-v2.0"
  ],
  "flags": [
    {
      "name": "--prompt",
      "type": "string",
      "required": true,
      "description": "Text description of the video."
    },
    {
      "name": "--image",
      "type": "string[]",
      "description": "Optional public URL, Data URI, or local path for image-to-video, multi-image video, or keyframes."
    },
    {
      "name": "--mode",
      "type": "string",
      "enum": [
        "keyframes"
      ],
      "description": "Optional extra video mode."
    },
    {
      "name": "--width",
      "type": "integer",
      "default": 1152,
      "description": "Video width."
    },
    {
      "name": "--height",
      "type": "integer",
      "default": 768,
      "description": "Video height."
    },
    {
      "name": "--num-frames",
      "type": "integer",
      "default": 121,
      "description": "Frame count. Must be \u003c= 441 and match 8n + 1."
    },
    {
      "name": "--frame-rate",
      "type": "integer",
      "default": 24,
      "description": "Frames per second, 1-60."
    }
  ],
  "output": {
    "stderr": "task id, status, and progress",
    "stdout": "final video URL"
  }
}
)";

TEST(Schema, PrintsEachDocumentWhateverTheOptionsAndEnvironment) {
  const std::vector<std::pair<std::vector<std::string>, support::Env>> settings = {
      {{}, {}},
      {{"--api-key", "k", "--base-url", "http://other.test", "--dry-run"},
       {{"OXLEN_API_BASE_URL", "http://env.test"}, {"OXLEN_API_KEY", "e"}}},
  };
  for (const auto& [globals, env] : settings) {
    for (const auto& [name, document] : {std::pair{"image.generate", imageSchema}, {"video.generate", videoSchema}}) {
      std::vector<std::string> args = globals;
      args.insert(args.end(), {"schema", name});
      SCOPED_TRACE(support::CommandLine(args));
      const support::RunResult r = support::Run(args, env);
      EXPECT_EQ(r.Exit, 0);
      EXPECT_EQ(r.Out, document);
      EXPECT_EQ(r.Err, "");
    }
  }
}

TEST(Schema, UnknownNameIsAValidationErrorWithExitTwo) {
  struct Case {
    std::string Name;
    std::string JSONQuoted;  // the name as %q writes it, inside a JSON string
  };
  const std::vector<Case> cases = {
      {"Image.generate", R"(\"Image.generate\")"},
      {" video.generate", R"(\" video.generate\")"},
      {"image", R"(\"image\")"},
      {"video", R"(\"video\")"},
      {"", R"(\"\")"},
      {"a\"b\\c<\t\x01>", R"(\"a\\\"b\\\\c\u003c\\t\\x01\u003e\")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Name));
    const support::RunResult r = support::Run({"schema", c.Name});
    EXPECT_EQ(r.Exit, 2);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err,
              R"({"ok":false,"error":{"type":"validation","subtype":"unknown_schema","message":"unknown schema )" +
                  c.JSONQuoted +
                  R"(","hint":"use image.generate or video.generate","param":"command"}})"
                  "\n");
  }
}

}  // namespace
