/*
 * Requests go through the HTTP transport to a fake service with scripted replies, and the tests
 * compare what was sent, what came back or what was thrown. The fixture turns proxies off around
 * each test. The error text and the Deadline class are checked on their own, without the service.
 */
#include <gtest/gtest.h>

#include "fake/service.h"
#include "platform/deadline.h"
#include "platform/environment.h"
#include "platform/http_transport.h"

namespace platform {
namespace {

using std::chrono::milliseconds;

class HTTPTransportTest : public ::testing::Test {
protected:
  // Members are built before SetUp runs, so the variable is set after the transport exists but
  // before a request goes out.
  void SetUp() override {
    saved_ = LookupEnv("no_proxy");
    SetEnv("no_proxy", "*");  // a developer's proxy must not get in the way
  }
  void TearDown() override {
    if (saved_) {
      SetEnv("no_proxy", *saved_);
    } else {
      UnsetEnv("no_proxy");
    }
  }
  // Empty when the variable was not set at all; TearDown then removes it instead of leaving an
  // empty value behind.
  std::optional<std::string> saved_;
  fake::Service service_;
  std::unique_ptr<HTTPTransport> transport_ = NewHTTPTransport();
};

TEST_F(HTTPTransportTest, APlainGetSendsNoHeadersOfItsOwn) {
  HTTPRequest request;
  request.method = "GET";
  request.url = service_.baseURL() + "/";
  HTTPResponse response = transport_->send(request);
  EXPECT_EQ(response.status, 200);
  auto sent = service_.requests().at(0);
  // Host has to be the sole header: a User-Agent or Accept added by an HTTP library would fail
  // here. ASSERT also guards the index below.
  ASSERT_EQ(sent.headers.size(), 1u);
  EXPECT_EQ(sent.headers[0].first, "Host");
}

TEST_F(HTTPTransportTest, AReplyLeftUnreadEndsWithItsHeaders) {
  fake::Reply cut = fake::Reply::json(500, std::string(4096, 'x'));
  cut.truncateBody = true;  // would be a read failure if the body were read
  service_.script("GET", "/probe", {cut});
  HTTPRequest request;
  request.method = "GET";
  request.url = service_.baseURL() + "/probe";
  request.readBody = false;
  HTTPResponse response = transport_->send(request);
  EXPECT_EQ(response.status, 500);
  EXPECT_EQ(response.body, "");

  // The same request goes out again with this one flag changed, so the flag alone decides whether
  // the cut body matters.
  request.readBody = true;
  EXPECT_THROW(transport_->send(request), ResponseReadError);
}

TEST_F(HTTPTransportTest, WithoutATimeLimitTheDeadlineGoverns) {
  fake::Reply hang;
  hang.hang = true;
  service_.script("GET", "/slow", {hang});
  Deadline deadline(milliseconds(200));
  HTTPRequest request;
  request.method = "GET";
  request.url = service_.baseURL() + "/slow";
  // The request holds a pointer, so the deadline must outlive the send. Its 200 ms run from
  // construction, and the request sets no other limit.
  request.deadline = &deadline;
  try {
    transport_->send(request);
    // Reached if send returns normally, which a hanging reply must not allow.
    FAIL();
  } catch (const TransportError& error) {
    EXPECT_EQ(std::string(error.what()), "Get \"" + request.url + "\": context deadline exceeded");
    EXPECT_EQ(error.cause(), "context deadline exceeded");
  }
}

// The method is written as Get or Post and the URL is quoted, with quotes and newlines inside it
// escaped. A password becomes ***, while a user name without one, the port and the query stay.
TEST(TransportErrorTextTest, NamesTheMethodAndTheURLWithoutItsPassword) {
  EXPECT_EQ(TransportErrorText("POST", "http://h/x", "cause"), "Post \"http://h/x\": cause");
  EXPECT_EQ(TransportErrorText("GET", "https://user:secret@h:1/x?q", "c"), "Get \"https://user:***@h:1/x?q\": c");
  EXPECT_EQ(TransportErrorText("GET", "https://user@h/", "c"), "Get \"https://user@h/\": c");
  EXPECT_EQ(TransportErrorText("GET", "http://h/a\"b\n", "c"), "Get \"http://h/a\\\"b\\n\": c");
}

// waitFor returns true when the span has passed and false when the deadline came first: 20 ms
// against a span of 30 s gives false. The remaining time stops at zero and does not go negative.
TEST(DeadlineTest, WaitEndsAtTheDeadlineOrAfterTheSpan) {
  Deadline soon(milliseconds(20));
  EXPECT_FALSE(soon.waitFor(std::chrono::seconds(30)));
  EXPECT_TRUE(soon.expired());
  EXPECT_EQ(soon.remaining(), Deadline::Clock::duration::zero());

  Deadline distant(std::chrono::seconds(30));
  EXPECT_TRUE(distant.waitFor(milliseconds(1)));
  EXPECT_FALSE(distant.expired());
  // The margin of ten seconds keeps a slow machine from failing the test.
  EXPECT_GT(distant.remaining(), std::chrono::seconds(20));

  EXPECT_FALSE(Deadline(milliseconds(-5)).waitFor(milliseconds(1)));

  // Spans the clock cannot add stay at its end rather than wrapping round.
  Deadline endless(Deadline::Clock::duration::max());
  EXPECT_FALSE(endless.expired());
  EXPECT_TRUE(endless.waitFor(milliseconds(1)));
  EXPECT_TRUE(Deadline(Deadline::Clock::duration::min()).expired());
  EXPECT_EQ(Deadline(Deadline::Clock::duration::min()).remaining(), Deadline::Clock::duration::zero());

  // Whole seconds beyond what the span can count are held at its limits.
  EXPECT_EQ(Deadline::Seconds(600), std::chrono::seconds(600));
  EXPECT_EQ(Deadline::Seconds(INT64_MAX), Deadline::Clock::duration::max());
  // A signed 64-bit count of nanoseconds ends near 9.22 billion seconds, so this value lies just
  // past that limit and a plain multiplication would overflow.
  EXPECT_EQ(Deadline::Seconds(9'300'000'000), Deadline::Clock::duration::max());
  EXPECT_EQ(Deadline::Seconds(INT64_MIN), Deadline::Clock::duration::min());
  EXPECT_FALSE(Deadline(Deadline::Seconds(INT64_MAX)).expired());
}

}  // namespace
}  // namespace platform
