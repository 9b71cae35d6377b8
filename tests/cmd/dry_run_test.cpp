// Request building: with --dry-run the exact document that would be sent is
// printed, and nothing else happens.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "in_process.h"
#include "support/fixed_environment.h"
#include "support/run_binary.h"

namespace {

struct Case {
  std::vector<std::string> Args;
  // The body as it appears in the document, indented four blanks.
  std::string Body;
  std::string Path;
};

std::string document(const std::string& body, const std::string& url) {
  return "{\n  \"dry_run\": true,\n  \"ok\": true,\n  \"request\": {\n    \"body\": " + body +
         ",\n    \"method\": \"POST\",\n    \"url\": \"" + url + "\"\n  }\n}\n";
}

TEST(DryRun, PrintsTheRequestAsItWouldBeSent) {
  support::TempDir dir;
  const std::string start = dir.Write("start.png", "PNG!");
  const std::string end = dir.Write("end.webp", "WEBP");
  const std::string base = "http://api.test:8080/base";
  const std::vector<Case> cases = {
      {{"image", "generate", "--prompt", "a cat"},
       R"({
      "model": "oxlen-image-2.1-flash",
      "prompt": "a cat",
      "size": "1024x768",
      "extra_body": {
        "response_format": "url"
      }
    })",
       "/v1/images/generations"},
      {{"image", "generate", "--prompt", "<edit> & \"co\"", "--size", "512x512", "--model", "oxlen-image-2.0-flash",
        "--image", "https://example.com/a.jpg", "--image", start},
       R"({
      "model": "oxlen-image-2.0-flash",
      "prompt": "\u003cedit\u003e \u0026 \"co\"",
      "size": "512x512",
      "extra_body": {
        "image": [
          "https://example.com/a.jpg",
          "data:image/png;base64,UE5HIQ=="
        ],
        "response_format": "url"
      }
    })",
       "/v1/images/generations"},
      {{"video", "generate", "--prompt", "a boat"},
       R"({
      "model": "oxlen-video-v2.0",
      "prompt": "a boat",
      "height": 768,
      "width": 1152,
      "num_frames": 121,
      "frame_rate": 24
    })",
       "/v1/videos"},
      // One image without a mode goes at the top level, as given.
      {{"video", "generate", "--prompt", "p", "--image", "data:image/png;base64,AA==", "--width", "640", "--height",
        "480", "--num-frames", "441", "--frame-rate", "60"},
       R"({
      "model": "oxlen-video-v2.0",
      "prompt": "p",
      "image": "data:image/png;base64,AA==",
      "height": 480,
      "width": 640,
      "num_frames": 441,
      "frame_rate": 60
    })",
       "/v1/videos"},
      // Keyframes go in extra_body, with the mode in both places.
      {{"video", "generate", "--prompt", "morph", "--mode", "keyframes", "--image", start, "--image", end},
       R"({
      "model": "oxlen-video-v2.0",
      "prompt": "morph",
      "mode": "keyframes",
      "height": 768,
      "width": 1152,
      "num_frames": 121,
      "frame_rate": 24,
      "extra_body": {
        "image": [
          "data:image/png;base64,UE5HIQ==",
          "data:image/webp;base64,V0VCUA=="
        ],
        "mode": "keyframes"
      }
    })",
       "/v1/videos"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--dry-run", "--base-url", base};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    SCOPED_TRACE(c.Args[0] + " " + c.Args[1] + " " + c.Args[3]);
    const inprocess::Ran r = inprocess::Run(args);
    EXPECT_EQ(r.Exit, 0) << r.Err;
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(r.Out, document(c.Body, base + c.Path));
  }
}

TEST(DryRun, HidesAPasswordInTheBaseURL) {
  for (const std::string command : {"image", "video"}) {
    const inprocess::Ran r = inprocess::Run(
        {"--dry-run", "--base-url", "http://me:hunter2@api.test/", command, "generate", "--prompt", "p"});
    EXPECT_EQ(r.Exit, 0) << r.Err;
    EXPECT_EQ(r.Out.find("hunter2"), std::string::npos) << r.Out;
    const std::string path = command == "image" ? "/v1/images/generations" : "/v1/videos";
    EXPECT_NE(r.Out.find("\"url\": \"http://me:***@api.test//" + path.substr(1) + "\""), std::string::npos) << r.Out;
  }
}

// The address comes from --base-url, else from the run's environment, else
// is the default; the process environment plays no part in a run in process.
TEST(DryRun, TheBaseURLIsTheOptionsElseTheRunsEnvironmentsElseTheDefault) {
  struct Source {
    std::vector<std::string> Option;
    std::optional<std::string> Variable;
    std::string URL;
  };
  const std::vector<Source> sources = {
      {{"--base-url", "http://option.test"}, "http://variable.test", "http://option.test"},
      {{}, "http://variable.test", "http://variable.test"},
      {{}, "", "https://api.oxlen.ai"},
      {{}, std::nullopt, "https://api.oxlen.ai"},
  };
  for (const Source& source : sources) {
    support::FixedEnvironment environment;
    if (source.Variable) environment.Set("OXLEN_API_BASE_URL", *source.Variable);
    std::vector<std::string> args = {"--dry-run"};
    args.insert(args.end(), source.Option.begin(), source.Option.end());
    args.insert(args.end(), {"video", "generate", "--prompt", "p"});
    const inprocess::Ran r = inprocess::Run(args, platform::SteadyClock(), environment);
    EXPECT_EQ(r.Exit, 0) << r.Err;
    EXPECT_NE(r.Out.find("\"url\": \"" + source.URL + "/v1/videos\""), std::string::npos) << r.Out;
  }
}

}  // namespace
