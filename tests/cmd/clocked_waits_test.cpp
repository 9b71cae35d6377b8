// The waits of doctor and of video polling in process, on a clock of the
// test's own: deadlines and poll intervals pass without the test waiting.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "cli/output.h"
#include "clierrors/clierrors.h"
#include "cmd/doctor.h"
#include "cmd/polling.h"
#include "fake/service.h"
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
  try {
    PollVideo(deadline, client, "t-2", "", 5, output_);
    ADD_FAILURE() << "no timeout";
  } catch (const clierrors::CLIError& error) {
    EXPECT_EQ(error.Message, "video task t-2 timed out waiting for result");
  }
  // Lookups at 0, 5 and 10 seconds; the wait for the next ends at the deadline.
  EXPECT_EQ(service_.Requests().size(), 6u);
  EXPECT_EQ(clock_.Now() - start, seconds(22));
}

}  // namespace
}  // namespace cmd
