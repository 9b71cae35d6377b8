// `video status` end to end against the fake service: one lookup, or the task
// followed with --wait.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/against_fake.h"
#include "fake/service.h"
#include "support/run_binary.h"

namespace {

using e2e::Ok;
using e2e::RequestsTo;

// The first lookup in each test goes to this path. Only TheFallbackPathIsSentAsBuilt scripts a
// second one, which is reached after this path answers 404.
constexpr const char* statusPath = "/oxlenapi";

// The service and key come from the environment here, as an agent would set them.
support::RunResult videoStatus(const fake::Service& service, std::vector<std::string> args) {
  // The subcommand words go in front of what the caller passed, so a test lists only its own flags
  // and id. args is a by-value copy, so the caller's case table is not altered.
  args.insert(args.begin(), {"video", "status"});
  return support::Run(args, {{"OXLEN_API_BASE_URL", service.BaseURL()}, {"OXLEN_API_KEY", std::string(e2e::testKey)}});
}

TEST(VideoStatus, WithoutWaitReportsOnceWhateverTheState) {
  struct Case {
    std::string Answer;
    int Exit;
    std::string Out;
    std::string Err;
  };
  const std::vector<Case> cases = {
      {R"({"video_id":"task-1","status":"in_progress","progress":35})", 0, "", "Status: in_progress\nProgress: 35%\n"},
      {R"({"status":"queued"})", 0, "", "Status: queued\nProgress: 0%\n"},
      {R"({"status":"completed","progress":100,"url":"https://cdn.example/v.mp4"})", 0, "https://cdn.example/v.mp4\n",
       "Status: completed\nProgress: 100%\n"},
      {R"({"status":"completed","progress":100,"remixed_from_video_id":"vid-0"})", 0, "vid-0\n",
       "Status: completed\nProgress: 100%\n"},
      {R"({"status":"cancelled","progress":20,"url":"https://cdn.example/partial.mp4"})", 0,
       "https://cdn.example/partial.mp4\n", "Status: cancelled\nProgress: 20%\n"},
      // Text from the service cannot forge lines or reach the terminal as controls.
      {R"({"status":"done\n{\"ok\":false}\u001b]0;x\u0007\u009b","progress":100,"url":"https://cdn.example/v.mp4\nforged"})",
       0, "https://cdn.example/v.mp4%0Aforged\n",
       "Status: done\\n{\"ok\":false}\\x1b]0;x\\x07\\u009b\nProgress: 100%\n"},
      {R"({"task_id":"t-3","status":"failed","progress":80,"error":{"error":"quota"},"url":"https://cdn.example/x"})",
       5, "",
       "Status: failed\nProgress: 80%\n"
       R"({"ok":false,"error":{"type":"api","subtype":"task_failed","message":"video task t-3 failed: quota"}})"
       "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Answer);
    fake::Service service;
    service.Script("GET", statusPath, {Ok(c.Answer)});
    // Timeout and interval play no part in a single lookup.
    const support::RunResult result = videoStatus(service, {"task-1", "--timeout", "1", "--poll-interval", "1"});
    EXPECT_EQ(result.Exit, c.Exit);
    EXPECT_EQ(result.Out, c.Out);
    EXPECT_EQ(result.Err, c.Err);
    const std::vector<fake::Request> sent = RequestsTo(service, statusPath);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Query, "model_name=oxlen-video-v2.0&video_id=task-1");
  }
}

TEST(VideoStatus, LooksUpTheIDAsTyped) {
  struct Case {
    std::vector<std::string> Args;
    std::string Query;
  };
  const std::vector<Case> cases = {
      {{"task 1/&x", "--model", "m-2"}, "model_name=m-2&video_id=task+1%2F%26x"},
      {{"--model", "", "task-1"}, "video_id=task-1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Query);
    fake::Service service;
    service.Script("GET", statusPath, {Ok(R"({"status":"queued","progress":0})")});
    const support::RunResult result = videoStatus(service, c.Args);
    EXPECT_EQ(result.Exit, 0) << result.Err;
    const std::vector<fake::Request> sent = RequestsTo(service, statusPath);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Query, c.Query);
  }
}

TEST(VideoStatus, TheFallbackPathIsSentAsBuilt) {
  // After a 404 the id becomes a path segment; "." and ".." in it are not resolved away.
  for (const std::string id : {"..", "."}) {
    SCOPED_TRACE(id);
    fake::Service service;
    service.Script("GET", statusPath, {fake::Reply::JSON(404, R"({"detail":"unknown"})")});
    service.Script("GET", "/v1/videos/" + id, {Ok(R"({"status":"queued","progress":0})")});
    const support::RunResult result = videoStatus(service, {id});
    EXPECT_EQ(result.Exit, 0) << result.Err;
    EXPECT_EQ(RequestsTo(service, "/v1/videos/" + id).size(), 1u);
  }
}

// The ends a wait comes to at the first answer; those after waits are
// followed in process, on a clock of the test's own
// (tests/cmd/clocked_waits_against_fake_test.cpp).
TEST(VideoStatus, WaitFollowsTheTaskToItsEnd) {
  struct Case {
    std::string Name;
    std::vector<std::string> Args;
    std::vector<std::string> Answers;
    int Exit;
    std::string Out;
    std::string Err;
    std::size_t Lookups;
  };
  const std::vector<Case> cases = {
      {"completed without URL is success here",
       {"task-1", "--wait"},
       {R"({"status":"completed","progress":100})"},
       0,
       "",
       "Status: completed\nProgress: 100%\n",
       1},
      {"failed",
       {"task-1", "--wait"},
       {R"({"status":"failed","error":"bad prompt"})"},
       5,
       "",
       "Status: failed\nProgress: 0%\n"
       R"({"ok":false,"error":{"type":"api","subtype":"task_failed","message":"video task  failed: bad prompt"}})"
       "\n",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    fake::Service service;
    std::vector<fake::Reply> replies;
    for (const std::string& answer : c.Answers) replies.push_back(Ok(answer));
    service.Script("GET", statusPath, replies);
    const support::RunResult result = videoStatus(service, c.Args);
    EXPECT_EQ(result.Exit, c.Exit);
    EXPECT_EQ(result.Out, c.Out);
    EXPECT_EQ(result.Err, c.Err);
    EXPECT_EQ(RequestsTo(service, statusPath).size(), c.Lookups);
  }
}

TEST(VideoStatus, NeedsAKeyEvenForADryRun) {
  const std::string noKey =
      R"({"ok":false,"error":{"type":"authentication","subtype":"api_key_missing","message":"API key not configured",)"
      R"("hint":"pass --api-key, set OXLEN_API_KEY, or run: oxlen key set \u003capi-key\u003e"}})"
      "\n";
  for (const std::vector<std::string>& extra : {std::vector<std::string>{}, std::vector<std::string>{"--dry-run"},
                                                std::vector<std::string>{"--wait", "--dry-run"}}) {
    fake::Service service;
    std::vector<std::string> args = {"video", "status", "task-1", "--base-url", service.BaseURL()};
    args.insert(args.end(), extra.begin(), extra.end());
    const support::RunResult result = support::Run(args);
    EXPECT_EQ(result.Exit, 3);
    EXPECT_EQ(result.Out, "");
    EXPECT_EQ(result.Err, noKey);
    EXPECT_TRUE(service.Requests().empty());
  }

  // With a key, --dry-run does not stop the lookup.
  fake::Service service;
  service.Script("GET", statusPath, {Ok(R"({"status":"queued","progress":0})")});
  const support::RunResult result = videoStatus(service, {"--dry-run", "task-1"});
  EXPECT_EQ(result.Exit, 0);
  EXPECT_EQ(result.Out, "");
  EXPECT_EQ(result.Err, "Status: queued\nProgress: 0%\n");
  EXPECT_EQ(RequestsTo(service, statusPath).size(), 1u);
}

}  // namespace
