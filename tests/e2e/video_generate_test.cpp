// `video generate` end to end against the fake service: checks and their
// order, where images and mode go in the body, the dry-run document, and the
// task followed to its URL, its failure or its timeout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/against_fake.h"
#include "fake/service.h"
#include "support/command_line.h"
#include "support/run_binary.h"

namespace {

using e2e::Against;
using e2e::Ok;
using e2e::RequestsTo;

// Runs the program as a separate process and compares its exit code, both output streams and the
// requests the fake service recorded. Where a task is followed, the replies are scripted before
// the run: a POST to createPath hands out the id, and GETs to statusPath answer the polls.
// Standard output carries only the result URL or the dry-run document; progress and error
// envelopes go to standard error. Services are made for each test or table row, so recorded
// requests never carry over from one to the next.
constexpr const char* createPath = "/v1/videos";
constexpr const char* statusPath = "/oxlenapi";

// Takes the arguments by value, so a table row passed in stays unchanged. The subcommand goes in
// front: {"--prompt", "p"} becomes {"video", "generate", "--prompt", "p"}.
std::vector<std::string> videoGenerate(std::vector<std::string> args) {
  args.insert(args.begin(), {"video", "generate"});
  return args;
}

std::string validationEnvelope(const std::string& subtype, const std::string& jsonMessage, const std::string& hint,
                               const std::string& param) {
  return R"({"ok":false,"error":{"type":"validation","subtype":")" + subtype + R"(","message":")" + jsonMessage +
         R"(","hint":")" + hint + R"(","param":")" + param + "\"}}\n";
}

TEST(VideoGenerate, ChecksFailInOrderBeforeAnythingIsSent) {
  support::TempDir dir;
  const std::string missing = dir.Path() + "/missing.png";
  const std::string prompt = validationEnvelope("missing_required_flag", "missing --prompt",
                                                "pass --prompt with the video instruction", "--prompt");
  const std::string frames =
      validationEnvelope("invalid_num_frames", R"(--num-frames must be \u003c= 441 and match 8n + 1)",
                         "use values such as 81, 121, 161, 241, or 441", "--num-frames");
  const std::string rate = validationEnvelope("invalid_frame_rate", "--frame-rate must be between 1 and 60",
                                              "use a value such as 24 or 30", "--frame-rate");
  const std::string keyframes =
      validationEnvelope("invalid_keyframes", "--mode keyframes requires at least two --image values",
                         "pass starting and ending keyframe images", "--image");
  auto mode = [](const std::string& jsonQuoted) {
    return validationEnvelope("invalid_mode", "unsupported video mode " + jsonQuoted,
                              "use --mode keyframes or omit --mode", "--mode");
  };
  const std::string fileError =
      R"({"ok":false,"error":{"type":"file_io","subtype":"local_file","message":"file error: open )" + missing +
      R"(: no such file or directory","hint":"check the path and file permissions"}})"
      "\n";

  struct Case {
    std::vector<std::string> Args;
    int Exit;
    std::string Err;
  };
  const std::vector<Case> cases = {
      {{}, 2, prompt},
      {{"--prompt", "", "--num-frames", "0", "--frame-rate", "0"}, 2, prompt},
      {{"--prompt", "p", "--num-frames", "0"}, 2, frames},
      {{"--prompt", "p", "--num-frames", "-7"}, 2, frames},
      {{"--prompt", "p", "--num-frames", "120"}, 2, frames},
      {{"--prompt", "p", "--num-frames", "122"}, 2, frames},
      {{"--prompt", "p", "--num-frames", "449"}, 2, frames},
      {{"--prompt", "p", "--num-frames", "-9223372036854775808"}, 2, frames},
      {{"--prompt", "p", "--num-frames", "120", "--frame-rate", "61", "--mode", "x"}, 2, frames},
      {{"--prompt", "p", "--frame-rate", "0"}, 2, rate},
      {{"--prompt", "p", "--frame-rate", "61", "--mode", "x"}, 2, rate},
      {{"--prompt", "p", "--mode", "keyframes"}, 2, keyframes},
      {{"--prompt", "p", "--mode", "keyframes", "--image", "https://example.com/a.png"}, 2, keyframes},
      // The image count is taken before any file is read.
      {{"--prompt", "p", "--mode", "keyframes", "--image", missing}, 2, keyframes},
      {{"--prompt", "p", "--mode", "Keyframes", "--image", "a.png", "--image", "b.png"}, 2, mode(R"(\"Keyframes\")")},
      {{"--prompt", "p", "--mode", "<\t\""}, 2, mode(R"(\"\u003c\\t\\\"\")")},
      {{"--prompt", "p", "--num-frames", "121", "--image", missing}, 8, fileError},
      {{"--dry-run", "--prompt", "p", "--mode", "keyframes", "--image", "https://example.com/a.png", "--image",
        missing},
       8,
       fileError},
  };
  for (const Case& c : cases) {
    fake::Service service;
    const std::vector<std::string> args = Against(service, videoGenerate(c.Args));
    SCOPED_TRACE(support::CommandLine(args));
    const support::RunResult result = support::Run(args);
    EXPECT_EQ(result.Exit, c.Exit);
    EXPECT_EQ(result.Out, "");
    EXPECT_EQ(result.Err, c.Err);
    EXPECT_TRUE(service.Requests().empty());
  }
}

TEST(VideoGenerate, AcceptsTheBoundaryFrameCountsAndRates) {
  struct Case {
    std::string Flag, Value, ShownLine;
  };
  const std::vector<Case> cases = {
      {"--num-frames", "1", R"("num_frames": 1,)"},     {"--num-frames", "9", R"("num_frames": 9,)"},
      {"--num-frames", "441", R"("num_frames": 441,)"}, {"--frame-rate", "1", R"("frame_rate": 1)"},
      {"--frame-rate", "60", R"("frame_rate": 60)"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> args = {"--dry-run", "video", "generate", "--prompt", "p", c.Flag, c.Value};
    SCOPED_TRACE(support::CommandLine(args));
    const support::RunResult result = support::Run(args);
    EXPECT_EQ(result.Exit, 0);
    EXPECT_EQ(result.Err, "");
    EXPECT_NE(result.Out.find("      " + c.ShownLine + "\n"), std::string::npos) << result.Out;
  }
}

TEST(VideoGenerate, PlacesImagesAndModeInTheBody) {
  support::TempDir dir;
  const std::string start = dir.Write("start.png", "PNG!");
  const std::string startURI = "data:image/png;base64,UE5HIQ==";
  const std::string url = "https://example.com/end.jpg";
  const std::string sizes = R"("height":768,"width":1152,"num_frames":121,"frame_rate":24)";

  struct Case {
    std::vector<std::string> Args;
    std::string Body;
  };
  const std::vector<Case> cases = {
      {{}, R"({"model":"oxlen-video-v2.0","prompt":"p",)" + sizes + "}"},
      {{"--image", start}, R"({"model":"oxlen-video-v2.0","prompt":"p","image":")" + startURI + "\"," + sizes + "}"},
      {{"--image", start, "--image", url},
       R"({"model":"oxlen-video-v2.0","prompt":"p",)" + sizes + R"(,"extra_body":{"image":[")" + startURI + R"(",")" +
           url + R"("]}})"},
      {{"--mode", "keyframes", "--image", url, "--image", start},
       R"({"model":"oxlen-video-v2.0","prompt":"p","mode":"keyframes",)" + sizes + R"(,"extra_body":{"image":[")" +
           url + R"(",")" + startURI + R"("],"mode":"keyframes"}})"},
      // Sizes go through unchecked; a zero is left out.
      {{"--width", "0", "--height", "720", "--model", "custom-model"},
       R"({"model":"custom-model","prompt":"p","height":720,"num_frames":121,"frame_rate":24})"},
      {{"--width", "-5", "--height", "0", "--num-frames", "9", "--frame-rate", "60"},
       R"({"model":"oxlen-video-v2.0","prompt":"p","width":-5,"num_frames":9,"frame_rate":60})"},
  };
  for (const Case& c : cases) {
    fake::Service service;
    service.Script("POST", createPath, {Ok(R"({"id":"task-1","status":"queued","progress":0})")});
    service.Script("GET", statusPath, {Ok(R"({"id":"task-1","status":"completed","progress":100,"url":"U"})")});
    std::vector<std::string> args = {"--prompt", "p"};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    args = Against(service, videoGenerate(args));
    SCOPED_TRACE(support::CommandLine(args));

    const support::RunResult result = support::Run(args);
    EXPECT_EQ(result.Exit, 0) << result.Err;
    EXPECT_EQ(result.Out, "U\n");
    EXPECT_EQ(result.Err, "Task submitted: task-1\nStatus: completed\nProgress: 100%\n");
    const std::vector<fake::Request> created = RequestsTo(service, createPath);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].Method, "POST");
    EXPECT_EQ(created[0].Body, c.Body);
  }
}

TEST(VideoGenerate, DryRunShowsTheBodyWithLocalFilesAsDataURIs) {
  support::TempDir dir;
  const std::string start = dir.Write("start.png", "PNG!");
  const std::string end = dir.Write("end.webp", "WEBP");
  fake::Service service;

  const support::RunResult single = support::Run({"video", "generate", "--dry-run", "--prompt", "a paper boat",
                                                  "--image", start, "--base-url", service.BaseURL()});
  EXPECT_EQ(single.Exit, 0) << single.Err;
  EXPECT_EQ(single.Err, "");
  EXPECT_EQ(single.Out, R"({
  "dry_run": true,
  "ok": true,
  "request": {
    "body": {
      "model": "oxlen-video-v2.0",
      "prompt": "a paper boat",
      "image": "data:image/png;base64,UE5HIQ==",
      "height": 768,
      "width": 1152,
      "num_frames": 121,
      "frame_rate": 24
    },
    "method": "POST",
    "url": ")" + service.BaseURL() +
                            R"(/v1/videos"
  }
}
)");

  const support::RunResult keyframes = support::Run({"--dry-run", "video", "generate", "--prompt", "morph", "--mode",
                                                     "keyframes", "--image", start, "--image", end, "--width", "0"},
                                                    {{"OXLEN_API_BASE_URL", service.BaseURL()}});
  EXPECT_EQ(keyframes.Exit, 0) << keyframes.Err;
  EXPECT_EQ(keyframes.Err, "");
  EXPECT_EQ(keyframes.Out, R"({
  "dry_run": true,
  "ok": true,
  "request": {
    "body": {
      "model": "oxlen-video-v2.0",
      "prompt": "morph",
      "mode": "keyframes",
      "height": 768,
      "num_frames": 121,
      "frame_rate": 24,
      "extra_body": {
        "image": [
          "data:image/png;base64,UE5HIQ==",
          "data:image/webp;base64,V0VCUA=="
        ],
        "mode": "keyframes"
      }
    },
    "method": "POST",
    "url": ")" + service.BaseURL() +
                               R"(/v1/videos"
  }
}
)");
  EXPECT_TRUE(service.Requests().empty());
}

// The task followed through a real wait between two lookups (the waits
// themselves are counted in process, tests/cmd/clocked_waits_against_fake_test.cpp).
TEST(VideoGenerate, TextFromTheServiceCannotForgeLines) {
  fake::Service service;
  service.Script("POST", createPath, {Ok(R"({"id":"t\n{\"ok\":false}\u001b[31m\u0085","status":"queued"})")});
  service.Script("GET", statusPath,
                 {Ok(R"({"status":"run\r\u007f","progress":5})"),
                  Ok(R"({"status":"completed","progress":100,"url":"https://cdn.example/v.mp4\r\nsecond"})")});

  const support::RunResult result =
      support::Run(Against(service, videoGenerate({"--prompt", "p", "--poll-interval", "1"})));

  EXPECT_EQ(result.Exit, 0) << result.Err;
  EXPECT_EQ(result.Out, "https://cdn.example/v.mp4%0D%0Asecond\n");
  EXPECT_EQ(result.Err,
            "Task submitted: t\\n{\"ok\":false}\\x1b[31m\\u0085\n"
            "Status: run\\r\\x7f\nProgress: 5%\n"
            "Status: completed\nProgress: 100%\n");
}

TEST(VideoGenerate, FailedTaskEndsWithItsReason) {
  struct Case {
    std::string Answer;
    std::string Err;  // after the submission line
  };
  // The id named is the answer's own, not the one followed.
  const std::vector<Case> cases = {
      {R"({"status":"failed","progress":40,"video_id":"vid-9","error":"content policy"})",
       "Status: failed\nProgress: 40%\n"
       R"({"ok":false,"error":{"type":"api","subtype":"task_failed","message":"video task vid-9 failed: content policy"}})"},
      {R"({"status":"failed","task_id":"t-2","error":{"message":"","error_message":"gpu \"lost\""}})",
       "Status: failed\nProgress: 0%\n"
       R"({"ok":false,"error":{"type":"api","subtype":"task_failed","message":"video task t-2 failed: gpu \"lost\""}})"},
      {R"({"status":"failed","id":"x","error":{"code":7}})",
       "Status: failed\nProgress: 0%\n"
       R"({"ok":false,"error":{"type":"api","subtype":"task_failed","message":"video task x failed: map[code:7]"}})"},
      {R"({"status":"failed","progress":5})",
       "Status: failed\nProgress: 5%\n"
       R"({"ok":false,"error":{"type":"api","subtype":"task_failed","message":"video task  failed: unknown error"}})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Answer);
    fake::Service service;
    service.Script("POST", createPath, {Ok(R"({"id":"task-1","status":"queued"})")});
    service.Script("GET", statusPath, {Ok(c.Answer)});
    const support::RunResult result =
        support::Run(Against(service, videoGenerate({"--prompt", "p", "--poll-interval", "1"})));
    EXPECT_EQ(result.Exit, 5);
    EXPECT_EQ(result.Out, "");
    EXPECT_EQ(result.Err, "Task submitted: task-1\n" + c.Err + "\n");
    EXPECT_EQ(RequestsTo(service, statusPath).size(), 1u);
  }
}

TEST(VideoGenerate, DeadlineEndsTheWaitWithATimeoutNamingTheFollowedID) {
  fake::Service service;
  service.Script("POST", createPath, {Ok(R"({"task_id":"task-7","status":"queued"})")});
  service.Script("GET", statusPath, {Ok(R"({"video_id":"other","status":"in_progress","progress":10})")});

  // The deadline (1 second) comes long before the next poll (5 seconds).
  const support::RunResult result =
      support::Run(Against(service, videoGenerate({"--prompt", "p", "--timeout", "1", "--poll-interval", "5"})));

  EXPECT_EQ(result.Exit, 4);
  EXPECT_EQ(result.Out, "");
  EXPECT_EQ(result.Err,
            "Task submitted: task-7\nStatus: in_progress\nProgress: 10%\n"
            R"({"ok":false,"error":{"type":"network","subtype":"timeout",)"
            R"("message":"video task task-7 timed out waiting for result",)"
            R"("hint":"check later with: oxlen video status task-7"}})"
            "\n");
  EXPECT_EQ(RequestsTo(service, statusPath).size(), 1u);
}

TEST(VideoGenerate, CompletedTaskNeedsAResultURL) {
  struct Case {
    std::string Created;
    std::string Completed;
    int Exit;
    std::string Out;
    std::string Err;
    std::string Query;
  };
  const std::vector<Case> cases = {
      {R"({"id":"task-1"})", R"({"status":"completed","progress":100})", 5, "",
       "Task submitted: task-1\nStatus: completed\nProgress: 100%\n"
       R"({"ok":false,"error":{"type":"api","subtype":"upstream_error",)"
       R"("message":"completed video response did not include a result URL",)"
       R"("hint":"retry later or inspect the Oxlen API response","code":500}})"
       "\n",
       "model_name=oxlen-video-v2.0&video_id=task-1"},
      // The source video stands in for the URL; an answer without any id is followed with "".
      {R"({"status":"queued"})", R"({"status":"completed","progress":100,"remixed_from_video_id":"vid-0"})", 0,
       "vid-0\n", "Task submitted: \nStatus: completed\nProgress: 100%\n", "model_name=oxlen-video-v2.0&video_id="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Completed);
    fake::Service service;
    service.Script("POST", createPath, {Ok(c.Created)});
    service.Script("GET", statusPath, {Ok(c.Completed)});
    const support::RunResult result = support::Run(Against(service, videoGenerate({"--prompt", "p"})));
    EXPECT_EQ(result.Exit, c.Exit);
    EXPECT_EQ(result.Out, c.Out);
    EXPECT_EQ(result.Err, c.Err);
    const std::vector<fake::Request> polled = RequestsTo(service, statusPath);
    ASSERT_EQ(polled.size(), 1u);
    EXPECT_EQ(polled[0].Query, c.Query);
  }
}

TEST(VideoGenerate, NeedsAKeyUnlessDryRun) {
  fake::Service service;
  const support::RunResult result =
      support::Run({"video", "generate", "--prompt", "p", "--base-url", service.BaseURL()});
  EXPECT_EQ(result.Exit, 3);
  EXPECT_EQ(result.Out, "");
  EXPECT_EQ(
      result.Err,
      R"({"ok":false,"error":{"type":"authentication","subtype":"api_key_missing","message":"API key not configured",)"
      R"("hint":"pass --api-key, set OXLEN_API_KEY, or run: oxlen key set \u003capi-key\u003e"}})"
      "\n");
  EXPECT_TRUE(service.Requests().empty());
}

}  // namespace
