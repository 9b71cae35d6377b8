#include "fake/service.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "raw_client.h"

namespace fake {
namespace {

TEST(ServiceTest, KeepAliveServesManyRequestsOnOneConnection) {
  Service service;
  {
    RawClient first(service.Port());
    first.Send(GetRequest("/"));
    ASSERT_EQ(first.Receive()->Status, 200);
    first.Send(PostRequest("/v1/images/generations", R"({"prompt":"a"})"));
    ASSERT_EQ(first.Receive()->Status, 200);
    // Two requests in one write (pipelined) are answered in order.
    first.Send(GetRequest("/nowhere") + GetRequest("/"));
    EXPECT_EQ(first.Receive()->Status, 404);
    EXPECT_EQ(first.Receive()->Status, 200);
  }
  RawClient second(service.Port());
  second.Send(GetRequest("/"));
  ASSERT_EQ(second.Receive()->Status, 200);

  EXPECT_EQ(service.Connections(), 2);
  const std::vector<Request> requests = service.Requests();
  ASSERT_EQ(requests.size(), 5u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(requests[i].Connection, 1) << i;
  EXPECT_EQ(requests[4].Connection, 2);
  EXPECT_EQ(requests[1].Body, R"({"prompt":"a"})");
  EXPECT_EQ(requests[1].Header("content-type"), "application/json");
}

TEST(ServiceTest, ConnectionCloseFromTheClientEndsTheConnection) {
  Service service;
  RawClient client(service.Port());
  // Written out by hand because GetRequest sends no header but Host.
  client.Send("GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  const std::optional<RawClient::Response> response = client.Receive();
  ASSERT_TRUE(response);
  EXPECT_EQ(response->Header("Connection"), "close");
  // An empty result shows two things: nothing followed the reply, and the service ended the
  // connection itself.
  EXPECT_EQ(client.ReceiveUntilClosed(), "");
}

TEST(ServiceTest, ExpectContinueGetsAnInterimReplyBeforeTheBodyIsSent) {
  Service service;
  RawClient client(service.Port());
  client.Send("POST /v1/videos HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\n");
  const std::optional<RawClient::Response> interim = client.Receive();
  ASSERT_TRUE(interim);
  EXPECT_EQ(interim->Status, 100);
  client.Send("{}");
  const std::optional<RawClient::Response> final = client.Receive();
  ASSERT_TRUE(final);
  EXPECT_EQ(final->Status, 200);
  EXPECT_EQ(service.Requests().at(0).Body, "{}");
}

TEST(ServiceTest, BodiesAreOnlyCountedWhenNotKept) {
  Service service(Options{.KeepBodies = false});
  RawClient client(service.Port());
  client.Send(PostRequest("/v1/videos", std::string(100000, 'b')));
  client.Send("POST /v1/videos HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n");
  ASSERT_EQ(client.Receive()->Status, 200);
  ASSERT_EQ(client.Receive()->Status, 200);
  const std::vector<Request> requests = service.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].Body, "");
  EXPECT_EQ(requests[0].BodyLength, 100000u);
  EXPECT_EQ(requests[1].BodyLength, 3u);
}

struct MalformedCase {
  const char* Name;
  std::string Request;
  int Status;
};

class MalformedRequestTest : public testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedRequestTest, IsAnsweredWithAnErrorAndTheConnectionCloses) {
  Service service;
  RawClient client(service.Port());
  client.Send(GetParam().Request);
  const std::optional<RawClient::Response> response = client.Receive();
  ASSERT_TRUE(response);
  EXPECT_EQ(response->Status, GetParam().Status);
  EXPECT_EQ(response->Header("Connection"), "close");
  EXPECT_EQ(client.ReceiveUntilClosed(), "");
  EXPECT_TRUE(service.Requests().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedRequestTest,
    testing::Values(
        MalformedCase{"NoVersion", "GET /\r\n\r\n", 400},
        MalformedCase{"HeaderWithoutColon", "GET / HTTP/1.1\r\nHost x\r\n\r\n", 400},
        MalformedCase{"BadContentLength", "POST / HTTP/1.1\r\nContent-Length: 1x\r\n\r\n", 400},
        MalformedCase{"BadChunkSize", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", 400},
        MalformedCase{"ChunkOverrun", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nab\r\n0\r\n\r\n", 400},
        MalformedCase{"UnknownTransferEncoding", "POST / HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n", 501},
        MalformedCase{"HeadTooLarge", "GET / HTTP/1.1\r\nX-Big: " + std::string(70 * 1024, 'a') + "\r\n\r\n", 431}),
    [](const testing::TestParamInfo<MalformedCase>& instance) { return instance.param.Name; });

TEST(ServiceTest, ScriptServesRepliesInOrderAndRepeatsTheLast) {
  Service service;
  service.Script("POST", "/v1/videos",
                 {Reply::JSON(200, R"({"id":"a"})"), Reply::JSON(500, R"({"error":"b"})"), Reply::JSON(429, "{}")});
  RawClient client(service.Port());
  std::vector<int> statuses;
  for (int i = 0; i < 5; ++i) {
    // The query is not part of the route.
    client.Send(PostRequest(i == 1 ? "/v1/videos?try=2" : "/v1/videos", "{}"));
    const std::optional<RawClient::Response> response = client.Receive();
    ASSERT_TRUE(response);
    statuses.push_back(response->Status);
    if (i == 0) {
      EXPECT_EQ(response->Body, R"({"id":"a"})");
      EXPECT_EQ(response->Header("Content-Type"), "application/json");
      EXPECT_EQ(response->Header("Content-Length"), "10");
    }
  }
  EXPECT_EQ(statuses, (std::vector<int>{200, 500, 429, 429, 429}));

  // Scripting again starts the new list from its beginning.
  service.Script("POST", "/v1/videos", {Reply::JSON(201, "{}")});
  client.Send(PostRequest("/v1/videos", "{}"));
  EXPECT_EQ(client.Receive()->Status, 201);
  // Another method on the same path is not scripted: the simulation answers.
  client.Send(GetRequest("/v1/videos"));
  EXPECT_EQ(client.Receive()->Status, 404);

  EXPECT_THROW(service.Script("GET", "/", {}), std::invalid_argument);
}

TEST(ServiceTest, RoutesPreferScriptsThenTheLongestHandlerPrefix) {
  Service service;
  service.Handle("GET", "/v1/", [](const Request&) { return Reply::JSON(201, "{}"); });
  service.Handle("GET", "/v1/videos/",
                 [](const Request& request) { return Reply::JSON(200, R"({"path":")" + request.Path + R"("})"); });
  service.Handle("GET", "/v1/broken", [](const Request&) -> Reply { throw std::runtime_error("boom"); });
  service.Script("GET", "/v1/videos/scripted", {Reply::JSON(202, "{}")});

  RawClient client(service.Port());
  const auto statusOf = [&](std::string_view target) {
    client.Send(GetRequest(target));
    return client.Receive()->Status;
  };
  EXPECT_EQ(statusOf("/v1/videos/scripted"), 202);
  EXPECT_EQ(statusOf("/v1/videos/a%20b"), 200);
  EXPECT_EQ(statusOf("/v1/other"), 201);
  EXPECT_EQ(statusOf("/elsewhere"), 404);

  client.Send(GetRequest("/v1/broken"));
  const std::optional<RawClient::Response> failed = client.Receive();
  EXPECT_EQ(failed->Status, 500);
  EXPECT_EQ(failed->Body, R"({"error":"fake handler failed: boom"})");

  // Registering a prefix again replaces its handler.
  service.Handle("GET", "/v1/", [](const Request&) { return Reply::JSON(204, ""); });
  EXPECT_EQ(statusOf("/v1/other"), 204);
}

TEST(ServiceTest, ReplyOptionsShapeTheConnection) {
  Service service;
  service.Script("GET", "/close", {Reply{.Status = 200, .Body = "bye", .CloseAfter = true}});
  service.Script("GET", "/drop", {Reply{.Drop = true}});
  service.Script("GET", "/truncate", {Reply{.Body = "0123456789", .TruncateBody = true}});
  service.Script("GET", "/slow", {Reply{.Body = "late", .DelayMs = 20}});

  {
    RawClient client(service.Port());
    client.Send(GetRequest("/slow"));
    EXPECT_EQ(client.Receive()->Body, "late");
    client.Send(GetRequest("/close"));
    const std::optional<RawClient::Response> response = client.Receive();
    EXPECT_EQ(response->Body, "bye");
    EXPECT_EQ(response->Header("Connection"), "close");
    EXPECT_EQ(client.ReceiveUntilClosed(), "");
  }
  {
    RawClient client(service.Port());
    client.Send(GetRequest("/drop"));
    EXPECT_EQ(client.ReceiveUntilClosed(), "");
  }
  {
    RawClient client(service.Port());
    client.Send(GetRequest("/truncate"));
    const std::string raw = client.ReceiveUntilClosed();
    EXPECT_NE(raw.find("Content-Length: 10\r\n"), std::string::npos) << raw;
    EXPECT_TRUE(raw.ends_with("\r\n\r\n01234")) << raw;
  }
  EXPECT_EQ(service.Connections(), 3);
}

// A raw reply is all the client gets, and the connection ends after it.
TEST(ServiceTest, ARawReplyIsSentAsItStandsAndEndsTheConnection) {
  Service service;
  service.Script("GET", "/old", {Reply::Raw("an HTTP/0.9 reply is the body alone\n")});
  RawClient client(service.Port());
  client.Send(GetRequest("/old"));
  EXPECT_EQ(client.ReceiveUntilClosed(), "an HTTP/0.9 reply is the body alone\n");
  EXPECT_EQ(service.Requests().size(), 1u);
}

// An HTTP/2-only port sends its SETTINGS before anything arrives, answers an
// HTTP/1.1 request with GOAWAY (PROTOCOL_ERROR) and ends its side.
TEST(ServiceTest, AnHTTP2OnlyPortSendsSettingsThenGoAway) {
  Service service(Options{.HTTP2Only = true});
  RawClient client(service.Port());
  client.Send(GetRequest("/"));
  const std::string settings("\0\0\0\x04\0\0\0\0\0", 9);
  const std::string goAway("\0\0\x08\x07\0\0\0\0\0\0\0\0\0\0\0\0\x01", 17);
  EXPECT_EQ(client.ReceiveUntilClosed(), settings + goAway);
  EXPECT_TRUE(service.Requests().empty());
  EXPECT_EQ(service.Connections(), 1);
}

TEST(ServiceTest, RedirectNamesAnotherOrigin) {
  Service other;
  Service service;
  service.Script("POST", "/v1/videos", {Reply::Redirect(307, other.BaseURL() + "/v1/videos")});
  RawClient client(service.Port());
  client.Send(PostRequest("/v1/videos", "{}"));
  const std::optional<RawClient::Response> response = client.Receive();
  EXPECT_EQ(response->Status, 307);
  EXPECT_EQ(response->Header("Location"), other.BaseURL() + "/v1/videos");
  EXPECT_NE(other.Port(), service.Port());
}

TEST(ServiceTest, StoppingEndsHangingAndWaitingConnections) {
  std::atomic<int> seen{0};
  auto service = std::make_unique<Service>(Options{.OnReply = [&](const Request&, const Reply&) { ++seen; }});
  service->Script("GET", "/hang", {Reply{.Hang = true}});
  service->Script("GET", "/wait", {Reply{.DelayMs = 600000}});
  RawClient hanging(service->Port());
  RawClient waiting(service->Port());
  RawClient idle(service->Port());
  hanging.Send(GetRequest("/hang"));
  waiting.Send(GetRequest("/wait"));
  // Stop only once both requests have been read and their replies chosen.
  while (seen < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  service.reset();
  EXPECT_EQ(hanging.ReceiveUntilClosed(), "");
  EXPECT_EQ(waiting.ReceiveUntilClosed(), "");
  EXPECT_EQ(idle.ReceiveUntilClosed(), "");
}

TEST(ServiceTest, RequestAccessorsDecode) {
  Request request;
  request.Query = "model_name=m%2Fx&video_id=a+b%20c&flag&empty=";
  request.Headers = {{"X-Source", "cli"}, {"x-source", "second"}};
  EXPECT_EQ(request.QueryParameter("video_id"), "a b c");
  EXPECT_EQ(request.QueryParameter("model_name"), "m/x");
  EXPECT_EQ(request.QueryParameter("flag"), "");
  EXPECT_EQ(request.QueryParameter("empty"), "");
  EXPECT_EQ(request.QueryParameter("missing"), std::nullopt);
  EXPECT_EQ(request.Header("X-SOURCE"), "cli");
  EXPECT_EQ(request.Header("Authorization"), std::nullopt);
  EXPECT_EQ(PercentDecode("a%2fb+%zz%4", false), "a/b+%zz%4");
}

}  // namespace
}  // namespace fake
