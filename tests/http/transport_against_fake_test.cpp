#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fake/service.h"
#include "http/errors.h"
#include "http/transport.h"
#include "platform/deadline.h"
#include "platform/environment.h"
#include "support/expect_throw.h"
#include "support/manual_clock.h"

namespace http {
namespace {

using platform::Deadline;

using std::chrono::milliseconds;

class TransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = platform::LookupEnv("no_proxy");
    platform::SetEnv("no_proxy", "*");  // a developer's proxy must not get in the way
  }
  void TearDown() override {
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
  request.Method = "GET";
  request.URL = service_.BaseURL() + "/";
  Response response = transport_->Send(request);
  EXPECT_EQ(response.Status, 200);
  auto sent = service_.Requests().at(0);
  ASSERT_EQ(sent.Headers.size(), 1u);
  EXPECT_EQ(sent.Headers[0].first, "Host");
}

TEST_F(TransportTest, AReplyLeftUnreadEndsWithItsHeaders) {
  fake::Reply cut = fake::Reply::JSON(500, std::string(4096, 'x'));
  cut.TruncateBody = true;  // would be a read failure if the body were read
  service_.Script("GET", "/probe", {cut});
  Request request;
  request.Method = "GET";
  request.URL = service_.BaseURL() + "/probe";
  request.ReadBody = false;
  Response response = transport_->Send(request);
  EXPECT_EQ(response.Status, 500);
  EXPECT_EQ(response.Body, "");

  request.ReadBody = true;
  EXPECT_THROW(transport_->Send(request), ResponseReadError);
}

TEST_F(TransportTest, WithoutATimeLimitTheDeadlineGoverns) {
  fake::Reply hang;
  hang.Hang = true;
  service_.Script("GET", "/slow", {hang});
  Deadline deadline(milliseconds(200));
  Request request;
  request.Method = "GET";
  request.URL = service_.BaseURL() + "/slow";
  request.Deadline = &deadline;
  support::ExpectThrowWithMessage<TransportError>([&] { transport_->Send(request); },
                                                  "Get \"" + request.URL + "\": context deadline exceeded",
                                                  [&](const TransportError& error) {
                                                    EXPECT_EQ(error.Cause(), "context deadline exceeded");
                                                    EXPECT_EQ(error.Kind(), FailureKind::DeadlineExceeded);
                                                  });
}

TEST_F(TransportTest, TheExchangeGetsWhatTheDeadlinesClockLeaves) {
  fake::Reply hang;
  hang.Hang = true;
  service_.Script("GET", "/slow", {hang});
  support::ManualClock clock;
  Deadline deadline(std::chrono::hours(1), clock);
  clock.Advance(std::chrono::hours(1) - milliseconds(200));
  Request request;
  request.Method = "GET";
  request.URL = service_.BaseURL() + "/slow";
  request.Deadline = &deadline;
  request.TimeLimit = std::chrono::seconds(60);
  support::ExpectThrowWithMessage<TransportError>(
      [&] { transport_->Send(request); }, "Get \"" + request.URL + "\": context deadline exceeded",
      [](const TransportError& error) { EXPECT_EQ(error.Kind(), FailureKind::DeadlineExceeded); });

  // A deadline already passed sends nothing.
  clock.Advance(milliseconds(200));
  EXPECT_THROW(transport_->Send(request), TransportError);
  EXPECT_EQ(service_.Requests().size(), 1u);
}

// A request body held in a string.
class StringBody : public RequestBody {
 public:
  explicit StringBody(std::string text) : text_(std::move(text)) {}
  std::uint64_t Size() const override { return text_.size(); }
  std::size_t Read(char* out, std::size_t capacity) override {
    const std::size_t n = text_.copy(out, capacity, position_);
    position_ += n;
    return n;
  }
  void Rewind() override { position_ = 0; }

 private:
  std::string text_;
  std::size_t position_ = 0;
};

// What goes on the wire for one request: the path exactly as built, and which
// statuses are redirects to follow.
TEST_F(TransportTest, WireTable) {
  struct Case {
    std::string Name;
    std::string URL;                 // after the service's base URL
    std::string Method;              // of the request sent
    std::vector<fake::Reply> Reply;  // to the first request
    int Status;                      // handed back
    std::vector<std::string> Sent;   // "METHOD target" of every request the service got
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
    SCOPED_TRACE(c.Name);
    fake::Service service;
    const std::string first = c.URL.substr(0, c.URL.find('?'));
    service.Script(c.Method, first, c.Reply);
    service.Script("GET", "/moved", {json});
    service.Script("POST", "/moved", {json});
    StringBody body(R"({"prompt":"p"})");
    Request request;
    request.Method = c.Method;
    request.URL = service.BaseURL() + c.URL;
    request.Headers = {{"Authorization", "Bearer k"}};
    if (c.Method == "POST") request.Body = &body;
    const Response response = transport_->Send(request);
    EXPECT_EQ(response.Status, c.Status);
    std::vector<std::string> sent;
    for (const fake::Request& received : service.Requests()) {
      sent.push_back(received.Method + " " + received.Target);
      if (received.Method == "POST") {
        EXPECT_EQ(received.Body, R"({"prompt":"p"})");
      }
      EXPECT_EQ(received.Header("Authorization"), "Bearer k");
    }
    EXPECT_EQ(sent, c.Sent);
  }
}

// The body is bounded as it is handed over, after decoding: libcurl 7 undoes
// a compressed transfer coding whatever the request asked for (libcurl 8, and
// a libcurl without zlib, refuse it instead, reading nothing). Up to the
// limit a body is whole; one byte more stops the reply, whatever its status.
TEST_F(TransportTest, AReplyBodyIsBoundAfterDecoding) {
  const fake::TransferCoding codings[] = {fake::TransferCoding::Identity, fake::TransferCoding::Gzip,
                                          fake::TransferCoding::Deflate};
  const std::string prefix = R"({"data":[{"url":"https://cdn/)";
  const std::string suffix = R"("}]})";
  for (const fake::TransferCoding coding : codings) {
    SCOPED_TRACE("coding " + std::to_string(static_cast<int>(coding)));
    Request request;
    request.Method = "GET";
    request.URL = service_.BaseURL() + "/small";
    service_.Script("GET", "/small", {fake::Reply::Generated(200, {.FillSize = 10, .Coding = coding})});
    bool decoded = true;
    try {
      EXPECT_EQ(transport_->Send(request).Body, "aaaaaaaaaa");
    } catch (const TransportError& refused) {
      ASSERT_NE(coding, fake::TransferCoding::Identity) << refused.what();
      decoded = false;
    }
    for (const int status : {200, 400}) {
      SCOPED_TRACE("status " + std::to_string(status));
      fake::GeneratedBody body{.Prefix = prefix,
                               .FillSize = MaxReplyBodySize - prefix.size() - suffix.size(),
                               .Suffix = suffix,
                               .Coding = coding};
      service_.Script("GET", "/at-limit", {fake::Reply::Generated(status, body)});
      body.FillSize += 1;
      service_.Script("GET", "/over-limit", {fake::Reply::Generated(status, body)});

      request.URL = service_.BaseURL() + "/at-limit";
      if (decoded) {
        const Response whole = transport_->Send(request);
        EXPECT_EQ(whole.Status, status);
        EXPECT_EQ(whole.Body.size(), MaxReplyBodySize);
        EXPECT_TRUE(whole.Body.starts_with(prefix + "aaa") && whole.Body.ends_with("aaa" + suffix));
      }
      request.URL = service_.BaseURL() + "/over-limit";
      try {
        transport_->Send(request);
        ADD_FAILURE() << "no error";
      } catch (const ReplyTooLargeError& error) {
        EXPECT_TRUE(decoded);
        EXPECT_EQ(std::string(error.what()), "Get \"" + request.URL + "\": reply body larger than 64 MiB");
        EXPECT_EQ(error.Cause(), "reply body larger than 64 MiB");
      } catch (const TransportError& error) {
        EXPECT_FALSE(decoded) << error.what();
      }
    }
  }
}

// What comes back is not HTTP, or its header is too large: the cause says so
// in libcurl's own words (which differ between its versions) or in ours,
// never as an unsupported scheme.
TEST_F(TransportTest, RepliesThatAreNotHTTPOrTooLargeSayWhatHappened) {
  struct Case {
    std::string Name;
    std::optional<fake::Reply> Reply;  // none: an HTTP/2-only port
    FailureKind Kind;
    std::vector<std::string> Causes;  // one of these
  };
  fake::Reply oneLongLine = fake::Reply::JSON(200, "{}");
  oneLongLine.Headers.emplace_back("X-Long", std::string(1 << 20, 'h'));  // over libcurl's limit for one line
  fake::Reply manyLines = fake::Reply::JSON(200, "{}");
  for (int i = 0; i < 3; ++i) manyLines.Headers.emplace_back("X-Part-" + std::to_string(i), std::string(60 << 10, 'h'));
  const std::vector<Case> cases = {
      {"a status that is no number",
       fake::Reply::Raw("HTTP/1.1 2x0 OK\r\nContent-Length: 0\r\n\r\n"),
       FailureKind::MalformedReply,
       {"malformed HTTP reply: Unsupported response code in HTTP response",   // libcurl 7
        "malformed HTTP reply: Unsupported HTTP/1 subversion in response"}},  // libcurl 8
      {"a status below 100",
       fake::Reply::Raw("HTTP/1.1 099 OK\r\nContent-Length: 0\r\n\r\n"),
       FailureKind::MalformedReply,
       {"malformed HTTP reply: Unsupported response code in HTTP response"}},
      {"HTTP/0.9",
       fake::Reply::Raw("{\"id\":\"t\"}\n"),
       FailureKind::MalformedReply,
       {"malformed HTTP reply: Received HTTP/0.9 when not allowed"}},
      {"an HTTP/2-only port",
       std::nullopt,
       FailureKind::MalformedReply,
       {"malformed HTTP reply: Received HTTP/0.9 when not allowed"}},
      {"one header line of a megabyte", oneLongLine, FailureKind::HeaderTooLarge, {"reply header too large"}},
      {"header lines of 180 KiB in all", manyLines, FailureKind::HeaderTooLarge, {"reply header too large"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    fake::Service service(fake::Options{.HTTP2Only = !c.Reply});
    if (c.Reply) service.Script("GET", "/oxlenapi", {*c.Reply});
    Request request;
    request.Method = "GET";
    request.URL = service.BaseURL() + "/oxlenapi?video_id=t";
    // The cause is one of several, as libcurl's releases word it: no one message to expect.
    try {
      NewTransport()->Send(request);
      ADD_FAILURE() << "no error";
    } catch (const TransportError& error) {
      EXPECT_EQ(error.Kind(), c.Kind);
      EXPECT_NE(std::find(c.Causes.begin(), c.Causes.end(), error.Cause()), c.Causes.end()) << error.Cause();
      EXPECT_EQ(std::string(error.what()), "Get \"" + request.URL + "\": " + error.Cause());
    }
  }
}

TEST(TransportErrorTextTest, NamesTheMethodAndTheURLWithoutItsPassword) {
  EXPECT_EQ(TransportErrorText("POST", "http://h/x", "cause"), "Post \"http://h/x\": cause");
  EXPECT_EQ(TransportErrorText("GET", "https://user:secret@h:1/x?q", "c"), "Get \"https://user:***@h:1/x?q\": c");
  EXPECT_EQ(TransportErrorText("GET", "https://user@h/", "c"), "Get \"https://user@h/\": c");
  EXPECT_EQ(TransportErrorText("GET", "http://h/a\"b\n", "c"), "Get \"http://h/a\\\"b\\n\": c");
}

TEST(CauseTextTest, EveryBackendGetsTheSameWordsForAKind) {
  FailureDetail refused;
  refused.Address = "127.0.0.1 port 9";
  refused.OSError = std::make_error_code(std::errc::connection_refused);
  FailureDetail limited;
  limited.TimeLimit = milliseconds(1500);
  FailureDetail backend;
  backend.BackendText = "Could not resolve host: x.test";
  FailureDetail lost = refused;
  lost.BackendText = "Recv failure";
  FailureDetail ftp;
  ftp.Scheme = "FTP";
  struct Case {
    FailureKind Kind;
    FailureDetail Detail;
    std::string Cause;
  };
  const std::vector<Case> cases = {
      {FailureKind::ConnectFailed, refused, "connect to 127.0.0.1 port 9: connection refused"},
      {FailureKind::TimedOut, limited, "request timed out after 1500ms"},
      {FailureKind::TimedOut, {}, "context deadline exceeded"},
      {FailureKind::DeadlineExceeded, limited, "context deadline exceeded"},
      {FailureKind::NameResolution, backend, "could not resolve host: x.test"},
      {FailureKind::UnsupportedScheme, ftp, R"(unsupported protocol scheme "ftp")"},
      {FailureKind::TooManyRedirects, {}, "stopped after 10 redirects"},
      {FailureKind::NoReply, {}, "the server closed the connection without a reply"},
      {FailureKind::HeaderTooLarge, backend, "reply header too large"},
      {FailureKind::ConnectionLost, lost, "recv failure: connection refused"},
      {FailureKind::ConnectionLost, backend, "could not resolve host: x.test"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CauseText(c.Kind, c.Detail), c.Cause) << static_cast<int>(c.Kind);
  }
}

}  // namespace
}  // namespace http
