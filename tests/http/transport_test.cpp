/*
 * Tests the HTTP transport against a fake service on loopback: what it puts on the wire, when it
 * follows redirects, how deadlines end an exchange, and how failures are worded. The usual path is
 * to script a reply, fill in a Request, call Send, then compare the Response or the thrown error
 * with the requests the service recorded. The last two tests need no network and check the
 * functions that build the error texts.
 */
#include "http/transport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fake/service.h"
#include "http/errors.h"
#include "platform/deadline.h"
#include "platform/environment.h"
#include "support/manual_clock.h"

namespace http {
namespace {

using platform::Deadline;

using std::chrono::milliseconds;

// Shares one service and one transport within a test and turns proxies off for its duration. Both
// members are built before SetUp runs, so no_proxy is set after the transport exists but before
// its first Send.
class TransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = platform::LookupEnv("no_proxy");
    platform::SetEnv("no_proxy", "*");  // a developer's proxy must not get in the way
  }
  void TearDown() override {
    // An unset variable is restored by unsetting it, not by leaving it empty.
    if (saved_) {
      platform::SetEnv("no_proxy", *saved_);
    } else {
      platform::UnsetEnv("no_proxy");
    }
  }
  std::optional<std::string> saved_;
  fake::Service service_;
  std::unique_ptr<Transport> transport_ = NewTransport();
};

TEST_F(TransportTest, APlainGetSendsNoHeadersOfItsOwn) {
  Request request;
  request.method = "GET";
  request.url = service_.BaseURL() + "/";
  Response response = transport_->Send(request);
  EXPECT_EQ(response.status, 200);
  auto sent = service_.Requests().at(0);
  // Host is the one header HTTP/1.1 requires. A default such as User-Agent or Accept added by the
  // transport would raise the count and fail here.
  ASSERT_EQ(sent.headers.size(), 1u);
  EXPECT_EQ(sent.headers[0].first, "Host");
}

TEST_F(TransportTest, AReplyLeftUnreadEndsWithItsHeaders) {
  fake::Reply cut = fake::Reply::JSON(500, std::string(4096, 'x'));
  cut.truncateBody = true;  // would be a read failure if the body were read
  service_.Script("GET", "/probe", {cut});
  Request request;
  request.method = "GET";
  request.url = service_.BaseURL() + "/probe";
  request.readBody = false;
  Response response = transport_->Send(request);
  EXPECT_EQ(response.status, 500);
  EXPECT_EQ(response.body, "");

  // The same scripted reply is served again, as the last one repeats. This time the body is read,
  // and its early end becomes a ResponseReadError.
  request.readBody = true;
  EXPECT_THROW(transport_->Send(request), ResponseReadError);
}

TEST_F(TransportTest, WithoutATimeLimitTheDeadlineGoverns) {
  fake::Reply hang;
  hang.hang = true;
  service_.Script("GET", "/slow", {hang});
  // Request holds only a pointer to the deadline, so it has to outlive Send. No timeLimit is set,
  // so these 200ms are what ends the hanging exchange.
  Deadline deadline(milliseconds(200));
  Request request;
  request.method = "GET";
  request.url = service_.BaseURL() + "/slow";
  request.deadline = &deadline;
  try {
    transport_->Send(request);
    // Reached only if Send returns without throwing.
    FAIL();
  } catch (const TransportError& error) {
    EXPECT_EQ(std::string(error.what()), "Get \"" + request.url + "\": context deadline exceeded");
    EXPECT_EQ(error.Cause(), "context deadline exceeded");
    EXPECT_EQ(error.Kind(), FailureKind::DeadlineExceeded);
  }
}

TEST_F(TransportTest, TheExchangeGetsWhatTheDeadlinesClockLeaves) {
  fake::Reply hang;
  hang.hang = true;
  service_.Script("GET", "/slow", {hang});
  support::ManualClock clock;
  Deadline deadline(std::chrono::hours(1), clock);
  // Leaves 200ms of the hour. The exchange must get those, not the full hour and not the 60
  // seconds of timeLimit, and the error must name the deadline as the reason.
  clock.Advance(std::chrono::hours(1) - milliseconds(200));
  Request request;
  request.method = "GET";
  request.url = service_.BaseURL() + "/slow";
  request.deadline = &deadline;
  request.timeLimit = std::chrono::seconds(60);
  try {
    transport_->Send(request);
    FAIL();
  } catch (const TransportError& error) {
    EXPECT_EQ(error.Kind(), FailureKind::DeadlineExceeded);
  }

  // A deadline already passed sends nothing.
  clock.Advance(milliseconds(200));
  EXPECT_THROW(transport_->Send(request), TransportError);
  // Still the one request from the first Send.
  EXPECT_EQ(service_.Requests().size(), 1u);
}

// A request body held in a string.
class StringBody : public RequestBody {
 public:
  explicit StringBody(std::string text) : text_(std::move(text)) {}
  std::uint64_t Size() const override { return text_.size(); }
  // Copies up to capacity bytes from the current position and moves on by the number copied. With
  // a 14-byte text and a capacity of 10 the calls return 10, 4 and then 0, which marks the end.
  // Copying from a position equal to the size is allowed; only a position beyond it would throw.
  std::size_t Read(char* out, std::size_t capacity) override {
    const std::size_t n = text_.copy(out, capacity, position_);
    position_ += n;
    return n;
  }
  // Lets the same body be sent a second time, as a 307 or 308 needs.
  void Rewind() override { position_ = 0; }

 private:
  std::string text_;
  std::size_t position_ = 0;
};

// What goes on the wire for one request: the path exactly as built, and which
// statuses are redirects to follow.
TEST_F(TransportTest, WireTable) {
  struct Case {
    std::string name;
    std::string url;                 // after the service's base URL
    std::string method;              // of the request sent
    std::vector<fake::Reply> reply;  // to the first request
    int status;                      // handed back
    std::vector<std::string> sent;   // "METHOD target" of every request the service got
  };
  const fake::Reply json = fake::Reply::JSON(200, "{}");
  const Case cases[] = {
      // "." and ".." segments go out as built.
      {"dot-dot segment", "/v1/videos/..", "GET", {json}, 200, {"GET /v1/videos/.."}},
      {"dot segment", "/v1/./videos/.", "GET", {json}, 200, {"GET /v1/./videos/."}},
      {"dot-dot in the base path", "/a/../b/v1/videos", "POST", {json}, 200, {"POST /a/../b/v1/videos"}},
      // 300 and 304 are answers, not redirects, even with a Location.
      {"300", "/v1/videos", "POST", {fake::Reply::Redirect(300, "/moved")}, 300, {"POST /v1/videos"}},
      {"304", "/v1/videos", "GET", {fake::Reply::Redirect(304, "/moved")}, 304, {"GET /v1/videos"}},
      // The five redirects: 301, 302 and 303 turn a POST into a GET, 307 and 308 send it again.
      {"301", "/v1/videos", "POST", {fake::Reply::Redirect(301, "/moved")}, 200, {"POST /v1/videos", "GET /moved"}},
      {"302", "/v1/videos", "POST", {fake::Reply::Redirect(302, "/moved")}, 200, {"POST /v1/videos", "GET /moved"}},
      {"303", "/v1/videos", "POST", {fake::Reply::Redirect(303, "/moved")}, 200, {"POST /v1/videos", "GET /moved"}},
      {"307", "/v1/videos", "POST", {fake::Reply::Redirect(307, "/moved")}, 200, {"POST /v1/videos", "POST /moved"}},
      {"308", "/v1/videos", "POST", {fake::Reply::Redirect(308, "/moved")}, 200, {"POST /v1/videos", "POST /moved"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new service for each case, so that Requests() holds only what this case sent.
    fake::Service service;
    // Scripts are matched by path without the query. With no "?", find returns npos and substr
    // keeps the whole string.
    const std::string first = c.url.substr(0, c.url.find('?'));
    service.Script(c.method, first, c.reply);
    // Both methods are scripted for the redirect target, so a redirect followed with the wrong
    // method still gets a 200 and shows up as a difference in the sent list.
    service.Script("GET", "/moved", {json});
    service.Script("POST", "/moved", {json});
    StringBody body(R"({"prompt":"p"})");
    Request request;
    request.method = c.method;
    request.url = service.BaseURL() + c.url;
    request.headers = {{"Authorization", "Bearer k"}};
    if (c.method == "POST") request.body = &body;
    const Response response = transport_->Send(request);
    EXPECT_EQ(response.status, c.status);
    std::vector<std::string> sent;
    for (const fake::Request& received : service.Requests()) {
      sent.push_back(received.method + " " + received.target);
      if (received.method == "POST") {
        EXPECT_EQ(received.body, R"({"prompt":"p"})");
      }
      // Holds for the redirected request too; the Location is a bare path, so it stays on the same
      // origin.
      EXPECT_EQ(received.Header("Authorization"), "Bearer k");
    }
    EXPECT_EQ(sent, c.sent);
  }
}

TEST(TransportErrorTextTest, NamesTheMethodAndTheURLWithoutItsPassword) {
  EXPECT_EQ(TransportErrorText("POST", "http://h/x", "cause"), "Post \"http://h/x\": cause");
  // Only the password is masked. The user name stays, and a URL with a user but no password is
  // left unchanged.
  EXPECT_EQ(TransportErrorText("GET", "https://user:secret@h:1/x?q", "c"), "Get \"https://user:***@h:1/x?q\": c");
  EXPECT_EQ(TransportErrorText("GET", "https://user@h/", "c"), "Get \"https://user@h/\": c");
  // The URL is quoted, so a quote or a line break inside it is escaped and the message stays on
  // one line.
  EXPECT_EQ(TransportErrorText("GET", "http://h/a\"b\n", "c"), "Get \"http://h/a\\\"b\\n\": c");
}

TEST(CauseTextTest, EveryBackendGetsTheSameWordsForAKind) {
  FailureDetail refused;
  refused.address = "127.0.0.1 port 9";
  refused.osError = std::make_error_code(std::errc::connection_refused);
  FailureDetail limited;
  limited.timeLimit = milliseconds(1500);
  FailureDetail backend;
  backend.backendText = "Could not resolve host: x.test";
  // Has an address, a system error and a backend text at once, to show which of them the wording
  // uses.
  FailureDetail lost = refused;
  lost.backendText = "Recv failure";
  FailureDetail ftp;
  ftp.scheme = "FTP";
  struct Case {
    FailureKind kind;
    FailureDetail detail;
    std::string cause;
  };
  // A TimedOut without a limit reads like a passed deadline, and DeadlineExceeded ignores a limit
  // that is set. Backend texts get a lower-case first letter. For a lost connection the system
  // error follows that text, "recv failure: connection refused", and the address is left out.
  const std::vector<Case> cases = {
      {FailureKind::ConnectFailed, refused, "connect to 127.0.0.1 port 9: connection refused"},
      {FailureKind::TimedOut, limited, "request timed out after 1500ms"},
      {FailureKind::TimedOut, {}, "context deadline exceeded"},
      {FailureKind::DeadlineExceeded, limited, "context deadline exceeded"},
      {FailureKind::NameResolution, backend, "could not resolve host: x.test"},
      {FailureKind::UnsupportedScheme, ftp, R"(unsupported protocol scheme "ftp")"},
      {FailureKind::TooManyRedirects, {}, "stopped after 10 redirects"},
      {FailureKind::NoReply, {}, "the server closed the connection without a reply"},
      {FailureKind::ConnectionLost, lost, "recv failure: connection refused"},
      {FailureKind::ConnectionLost, backend, "could not resolve host: x.test"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CauseText(c.kind, c.detail), c.cause) << static_cast<int>(c.kind);
  }
}

}  // namespace
}  // namespace http
