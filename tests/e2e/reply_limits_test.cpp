// Replies no service means to send, through the built program: a body over
// the limit once decoded (plain, gzip or deflate, for results and for error
// replies), replies that are not HTTP, headers over the limit, and the
// doctor's probe of them. Exact envelopes; nothing on standard output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "e2e/against_fake.h"
#include "fake/service.h"
#include "support/run_binary.h"

namespace {

using e2e::Against;

constexpr const char* imagePath = "/v1/images/generations";
constexpr std::uint64_t limit = std::uint64_t{64} << 20;

const std::string tooLarge =
    R"({"ok":false,"error":{"type":"api","subtype":"upstream_error","message":"Oxlen API reply body larger than 64 MiB",)"
    R"("hint":"retry later or inspect the Oxlen API response","code":500}})"
    "\n";

std::string networkError(const std::string& jsonMessage) {
  return R"({"ok":false,"error":{"type":"network","subtype":"transport","message":"network error: )" + jsonMessage +
         R"(","hint":"check network connectivity and retry"}})"
         "\n";
}

// A body of the given size in all: prefix, then 'a' up to the size, then suffix.
fake::GeneratedBody bodyOf(std::uint64_t size, fake::TransferCoding coding, std::string prefix = "",
                           std::string suffix = "") {
  const std::uint64_t fill = size - prefix.size() - suffix.size();
  return {.prefix = std::move(prefix), .fillSize = fill, .suffix = std::move(suffix), .coding = coding};
}

// libcurl 7 with zlib undoes a compressed transfer coding nobody asked for;
// libcurl 8, and the Windows build's libcurl 7 without zlib, refuse it.
bool programDecodesUnaskedCodings() {
  fake::Service service;
  service.Script("POST", imagePath,
                 {fake::Reply::Generated(
                     200, bodyOf(40, fake::TransferCoding::Gzip, R"({"data":[{"url":"https://c/)", R"("}]})"))});
  return support::Run(Against(service, {"image", "generate", "--prompt", "p"})).exit == 0;
}

TEST(ReplyLimits, ABodyOverTheLimitOnceDecodedFailsAsTheServicesFault) {
  const bool decodes = programDecodesUnaskedCodings();
  const std::string urlStart = R"({"data":[{"url":"https://cdn.example/)";
  const std::string urlEnd = R"("}]})";
  const std::vector<std::string> imageArgs = {"image", "generate", "--prompt", "p"};
  const std::vector<std::string> statusArgs = {"video", "status", "t"};
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::pair<std::string, std::string> route;
    fake::Reply reply;
  };
  using fake::TransferCoding;
  const std::vector<Case> cases = {
      {"one URL, plain",
       imageArgs,
       {"POST", imagePath},
       fake::Reply::Generated(200, bodyOf(limit + 1, TransferCoding::Identity, urlStart, urlEnd))},
      {"one URL, gzip",
       imageArgs,
       {"POST", imagePath},
       fake::Reply::Generated(200, bodyOf(limit + 1, TransferCoding::Gzip, urlStart, urlEnd))},
      {"one URL, deflate",
       imageArgs,
       {"POST", imagePath},
       fake::Reply::Generated(200, bodyOf(limit + 1, TransferCoding::Deflate, urlStart, urlEnd))},
      // A gigabyte in a megabyte on the wire: stopped at the limit.
      {"a status, gzip",
       statusArgs,
       {"GET", "/oxlenapi"},
       fake::Reply::Generated(
           200, bodyOf(std::uint64_t{1} << 30, TransferCoding::Gzip, R"({"id":"t","status":")", R"("})"))},
      {"an error reply, plain",
       imageArgs,
       {"POST", imagePath},
       fake::Reply::Generated(400, bodyOf(limit + 1, TransferCoding::Identity))},
      {"an error reply, gzip",
       imageArgs,
       {"POST", imagePath},
       fake::Reply::Generated(400, bodyOf(limit + 1, TransferCoding::Gzip))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::Service service;
    service.Script(c.route.first, c.route.second, {c.reply});
    const support::RunResult r = support::Run(Against(service, c.args));
    EXPECT_EQ(r.out, "");
    if (decodes || c.reply.generated->coding == TransferCoding::Identity) {
      EXPECT_EQ(r.exit, 5);
      EXPECT_EQ(r.err, tooLarge);
    } else {
      // Refused before anything was decoded: libcurl 8 as the headers come
      // (a network error), libcurl 7 without zlib at the body's first bytes
      // (a reply body that could not be read).
      EXPECT_TRUE(r.exit == 4 || r.exit == 1) << r.err;
    }
  }
}

// What comes back is not HTTP, or its header is over the limit: the message
// says so, never "unsupported protocol scheme".
TEST(ReplyLimits, RepliesThatAreNotHTTPOrHaveTooLargeHeadersSayWhatHappened) {
  fake::Reply oneLongLine = e2e::Ok(R"({"data":[]})");
  oneLongLine.headers.emplace_back("X-Long", std::string(1 << 20, 'h'));
  fake::Reply manyLines = e2e::Ok(R"({"data":[]})");
  for (int i = 0; i < 3; ++i) manyLines.headers.emplace_back("X-Part-" + std::to_string(i), std::string(60 << 10, 'h'));
  struct Case {
    std::string name;
    std::optional<fake::Reply> reply;   // none: an HTTP/2-only port
    std::vector<std::string> messages;  // the cause, one of these (libcurl's words differ between versions)
  };
  const std::vector<Case> cases = {
      {"a status that is no number",
       fake::Reply::Raw("HTTP/1.1 2x0 OK\r\nContent-Length: 0\r\n\r\n"),
       {"malformed HTTP reply: Unsupported response code in HTTP response",
        "malformed HTTP reply: Unsupported HTTP/1 subversion in response"}},
      {"HTTP/0.9", fake::Reply::Raw("{\"data\":[]}\n"), {"malformed HTTP reply: Received HTTP/0.9 when not allowed"}},
      {"an HTTP/2-only port", std::nullopt, {"malformed HTTP reply: Received HTTP/0.9 when not allowed"}},
      {"one header line of a megabyte", oneLongLine, {"reply header too large"}},
      {"header lines of 180 KiB in all", manyLines, {"reply header too large"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::Service service(fake::Options{.http2Only = !c.reply});
    if (c.reply) service.Script("POST", imagePath, {*c.reply});
    const support::RunResult r = support::Run(Against(service, {"image", "generate", "--prompt", "p"}));
    EXPECT_EQ(r.exit, 4);
    EXPECT_EQ(r.out, "");
    std::vector<std::string> envelopes;
    for (const std::string& cause : c.messages) {
      envelopes.push_back(networkError(R"(Post \")" + service.BaseURL() + imagePath + R"(\": )" + cause));
    }
    EXPECT_NE(std::find(envelopes.begin(), envelopes.end(), r.err), envelopes.end()) << r.err;
  }
}

// The doctor's probe reads no body at all, and stops at headers over the limit.
TEST(ReplyLimits, TheDoctorsProbeIsBoundToo) {
  fake::Service service;
  service.Script("GET", "/",
                 {fake::Reply::Generated(200, bodyOf(std::uint64_t{1} << 40, fake::TransferCoding::Identity))});
  fake::Reply header = fake::Reply::JSON(200, "{}");
  header.headers.emplace_back("X-Long", std::string(1 << 20, 'h'));
  service.Script("GET", "/long-header", {header});

  const support::RunResult body = support::Run({"doctor", "--base-url", service.BaseURL()});
  EXPECT_EQ(body.exit, 0);
  EXPECT_NE(body.out.find("      \"code\": 200,\n      \"name\": \"endpoint\",\n      \"status\": \"pass\"\n"),
            std::string::npos)
      << body.out;

  const std::string url = service.BaseURL() + "/long-header";
  const support::RunResult r = support::Run({"doctor", "--base-url", url});
  EXPECT_EQ(r.exit, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find(R"(      "message": "Get \")" + url +
                       R"(\": reply header too large",)"
                       "\n"
                       "      \"name\": \"endpoint\",\n      \"status\": \"fail\"\n"),
            std::string::npos)
      << r.out;
}

}  // namespace
