// The waits of doctor and of video polling in process, on a clock of the
// test's own: deadlines and poll intervals pass without the test waiting.
// The whole program runs so too, its session on that clock; the end-to-end
// tests keep one real wait of each kind.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "cli/output.h"
#include "clierrors/clierrors.h"
#include "cmd/doctor.h"
#include "cmd/polling.h"
#include "fake/service.h"
#include "in_process.h"
#include "support/expect_throw.h"
#include "support/fixed_environment.h"
#include "support/manual_clock.h"
#include "support/scoped_env.h"

namespace cmd {
namespace {

using std::chrono::seconds;

class ClockedWaits : public ::testing::Test {
 protected:
  ScopedEnv noProxy_{"no_proxy", "*"};  // a developer's proxy must not get in the way
  fake::Service service_;
  support::ManualClock clock_;
  cli::MemoryStream out_, err_;
  cli::Output output_{out_, err_};
  // No key, no saved store: only what the command line gives.
  support::FixedEnvironment environment_{{"OXLEN_CONFIG_DIR", "/nonexistent-oxlen-test-dir"}};

  // The whole program over args against the fake, on the test's clock.
  inprocess::Ran run(std::vector<std::string> args) {
    args.insert(args.begin(), {"--base-url", service_.BaseURL(), "--api-key", "test-key"});
    return inprocess::Run(args, clock_, environment_);
  }
  std::vector<fake::Request> lookups() const {
    std::vector<fake::Request> found;
    for (fake::Request& request : service_.Requests()) {
      if (request.Path == "/oxlenapi") found.push_back(std::move(request));
    }
    return found;
  }
};

TEST_F(ClockedWaits, TheDoctorProbeFailsAtItsDeadlineWhenTheServerNeverAnswers) {
  fake::Reply hang;
  hang.Hang = true;
  service_.Script("GET", "/", {hang});

  // The probe's ten seconds, all but the last 200 ms already gone.
  const platform::Deadline deadline(seconds(10), clock_);
  clock_.Advance(std::chrono::milliseconds(9800));

  const EndpointCheck check = ProbeEndpoint(service_.BaseURL(), deadline);
  EXPECT_EQ(check.Status, "fail");
  EXPECT_FALSE(check.Code.has_value());
  EXPECT_EQ(check.Message, "Get \"" + service_.BaseURL() + "\": context deadline exceeded");
  EXPECT_EQ(service_.Requests().size(), 1u);
}

TEST_F(ClockedWaits, PollingWaitsItsIntervalBetweenLookupsAndStopsAtTheDeadline) {
  const auto start = clock_.Now();
  const oxlen::Client client = oxlen::NewClient(service_.BaseURL(), "k");
  service_.Script("GET", "/oxlenapi",
                  {fake::Reply::JSON(200, R"({"status":"queued"})"),
                   fake::Reply::JSON(200, R"({"status":"in_progress","progress":50})"),
                   fake::Reply::JSON(200, R"({"status":"completed","progress":100})")});
  // An interval below one second means five.
  const oxlen::VideoStatus done = PollVideo(platform::Deadline(seconds(600), clock_), client, "t-1", "", 0, output_);
  EXPECT_EQ(done.Status, "completed");
  EXPECT_EQ(service_.Requests().size(), 3u);
  EXPECT_EQ(clock_.Now() - start, seconds(10));

  service_.Script("GET", "/oxlenapi", {fake::Reply::JSON(200, R"({"status":"queued"})")});
  const platform::Deadline deadline(seconds(12), clock_);
  support::ExpectThrowWithMessage<clierrors::CLIError>([&] { PollVideo(deadline, client, "t-2", "", 5, output_); },
                                                       "video task t-2 timed out waiting for result");
  // Lookups at 0, 5 and 10 seconds; the wait for the next ends at the deadline.
  EXPECT_EQ(service_.Requests().size(), 6u);
  EXPECT_EQ(clock_.Now() - start, seconds(22));
}

TEST_F(ClockedWaits, VideoGenerateReportsProgressOnlyWhenItChangesOrTheTaskIsQueued) {
  const auto start = clock_.Now();
  // The id to follow is the first of video_id, task_id, id.
  service_.Script("POST", "/v1/videos",
                  {fake::Reply::JSON(200, R"({"id":"i-1","task_id":"t-1","video_id":"vid 1","status":"queued"})")});
  service_.Script(
      "GET", "/oxlenapi",
      {
          fake::Reply::JSON(200, R"({"status":"queued","progress":0})"),
          fake::Reply::JSON(200, R"({"status":"queued","progress":0})"),
          fake::Reply::JSON(200, R"({"status":"in_progress","progress":0})"),
          fake::Reply::JSON(200, R"({"status":"in_progress","progress":35})"),
          fake::Reply::JSON(200, R"({"status":"completed","progress":35,"url":"https://cdn.example/v.mp4"})"),
      });

  const inprocess::Ran ran = run({"video", "generate", "--prompt", "p", "--model", "m/2", "--poll-interval", "1"});

  EXPECT_EQ(ran.Exit, 0) << ran.Err;
  EXPECT_EQ(ran.Out, "https://cdn.example/v.mp4\n");
  EXPECT_EQ(ran.Err,
            "Task submitted: vid 1\n"
            "Status: queued\nProgress: 0%\n"
            "Status: queued\nProgress: 0%\n"
            "Status: in_progress\nProgress: 35%\n");
  const std::vector<fake::Request> polled = lookups();
  ASSERT_EQ(polled.size(), 5u);
  for (const fake::Request& request : polled) {
    EXPECT_EQ(request.Method, "GET");
    EXPECT_EQ(request.Query, "model_name=m%2F2&video_id=vid+1");
  }
  // A second between each two lookups.
  EXPECT_EQ(clock_.Now() - start, seconds(4));
}

TEST_F(ClockedWaits, VideoStatusWaitFollowsTheTaskToItsEndOrTheDeadline) {
  struct Case {
    std::string Name;
    std::vector<std::string> Args;
    std::vector<std::string> Answers;
    int Exit;
    std::string Out;
    std::string Err;
    std::size_t Lookups;
    seconds Waited;
  };
  const std::vector<Case> cases = {
      {"a first progress of -1 is no change; completion with new progress is",
       {"task-1", "--wait", "--poll-interval", "1"},
       {R"({"status":"running","progress":-1})", R"({"status":"completed","progress":100,"url":"U"})"},
       0,
       "U\n",
       "Status: completed\nProgress: 100%\n",
       2,
       seconds(1)},
      {"the deadline comes before the next poll",
       {"--wait", "--timeout", "1", "--poll-interval", "5", "task 7/x"},
       {R"({"video_id":"other","status":"in_progress","progress":10})"},
       4,
       "",
       "Status: in_progress\nProgress: 10%\n"
       R"({"ok":false,"error":{"type":"network","subtype":"timeout",)"
       R"("message":"video task task 7/x timed out waiting for result",)"
       R"("hint":"check later with: oxlen video status task 7/x"}})"
       "\n",
       1,
       seconds(1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto start = clock_.Now();
    const std::size_t before = lookups().size();
    std::vector<fake::Reply> replies;
    for (const std::string& answer : c.Answers) replies.push_back(fake::Reply::JSON(200, answer));
    service_.Script("GET", "/oxlenapi", replies);
    std::vector<std::string> args = {"video", "status"};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    const inprocess::Ran ran = run(args);
    EXPECT_EQ(ran.Exit, c.Exit);
    EXPECT_EQ(ran.Out, c.Out);
    EXPECT_EQ(ran.Err, c.Err);
    EXPECT_EQ(lookups().size() - before, c.Lookups);
    EXPECT_EQ(clock_.Now() - start, c.Waited);
  }
}

}  // namespace
}  // namespace cmd
