#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <filesystem>

#include "buildinfo/buildinfo.h"
#include "clierrors/clierrors.h"
#include "fake/service.h"
#include "json/reader.h"
#include "oxlen/client.h"
#include "platform/environment.h"
#include "support/expect_throw.h"
#include "support/media_list.h"
#include "support/run_binary.h"
#include "support/scoped_env.h"

namespace oxlen {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

platform::Deadline later() { return platform::Deadline(seconds(30)); }

VideoRequest videoRequest(std::string model, std::string prompt) {
  VideoRequest request;
  request.Model = std::move(model);
  request.Prompt = std::move(prompt);
  return request;
}

std::vector<std::string> headerNames(const fake::Request& request) {
  std::vector<std::string> names;
  for (const auto& [name, value] : request.Headers) names.push_back(name);
  return names;
}

// What a call threw, as the top level would see it.
struct Failure {
  bool IsCLIError = false;
  std::string Type, Subtype, Message;
  std::int64_t Code = 0;
  int Exit = 0;
  std::string Text;
};

template <typename Call>
Failure failureOf(Call call) {
  Failure failure;
  try {
    call();
    ADD_FAILURE() << "the call succeeded";
  } catch (const clierrors::CLIError& error) {
    failure = {true, error.Type, error.Subtype, error.Message, error.Code, error.Exit, error.what()};
  } catch (const std::exception& error) {
    failure.Text = error.what();
  }
  return failure;
}

// A port on which nothing listens.
int closedPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

// Sets or clears an environment variable for one test and puts it back after.

class ClientTest : public ::testing::Test {
 protected:
  // The client must not pick up a developer's proxy.
  ScopedEnv noProxy_{"no_proxy", "*"};
  fake::Service service_;
};

TEST_F(ClientTest, PostSendsTheFourHeadersAndTheCompactBody) {
  Client client = NewClient(service_.BaseURL() + "//", "sk-test");
  VideoRequest request;
  request.Model = "oxlen-video";
  request.Prompt = "a <cat> & \"dog\"\n";
  request.Height = 720;
  request.ExtraBody["images"] = support::MediaList({"https://x/a.png"});
  service_.Script("POST", "/v1/videos", {fake::Reply::JSON(200, R"({"id":"task-1","status":"queued"})")});

  VideoStatus status = client.CreateVideo(later(), request);
  EXPECT_EQ(status.StableID(), "task-1");

  auto requests = service_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const fake::Request& sent = requests[0];
  EXPECT_EQ(sent.Method, "POST");
  EXPECT_EQ(sent.Target, "/v1/videos");
  EXPECT_EQ(sent.Body, R"({"model":"oxlen-video","prompt":"a \u003ccat\u003e \u0026 \"dog\"\n","height":720,)"
                       R"("extra_body":{"images":["https://x/a.png"]}})");
  EXPECT_EQ(headerNames(sent), (std::vector<std::string>{"Host", "Authorization", "Content-Type", "User-Agent",
                                                         "X-Source", "Content-Length"}));
  EXPECT_EQ(sent.Header("Authorization"), "Bearer sk-test");
  EXPECT_EQ(sent.Header("Content-Type"), "application/json");
  EXPECT_EQ(sent.Header("User-Agent"), buildinfo::UserAgent());
  EXPECT_EQ(buildinfo::UserAgent().rfind("oxlen-cli/0.0.1 (", 0), 0u);
  EXPECT_EQ(sent.Header("X-Source"), "cli");
  EXPECT_EQ(sent.Header("Content-Length"), std::to_string(sent.Body.size()));
}

TEST_F(ClientTest, GetCarriesContentTypeButNoBody) {
  Client client = NewClient(service_.BaseURL(), "k");
  service_.Script("GET", "/oxlenapi", {fake::Reply::JSON(200, R"({"video_id":"v","status":"completed"})")});
  client.GetVideoStatus(later(), "v", "");
  auto sent = service_.Requests().at(0);
  EXPECT_EQ(sent.Method, "GET");
  EXPECT_EQ(headerNames(sent),
            (std::vector<std::string>{"Host", "Authorization", "Content-Type", "User-Agent", "X-Source"}));
  EXPECT_EQ(sent.Header("Content-Type"), "application/json");
  EXPECT_EQ(sent.BodyLength, 0u);
}

TEST_F(ClientTest, ErrorRepliesBecomeAPIErrorsByTheStatusTable) {
  struct Case {
    int Status;
    std::string Body;
    std::string Type, Subtype;
    int Exit;
    std::string Message;
  };
  const Case cases[] = {
      {400, R"({"error":{"message":"bad"}})", "validation", "bad_request", 2,
       R"(Oxlen API HTTP 400: {"error":{"message":"bad"}})"},
      {401, R"({"message":"invalid key"})", "authentication", "api_key_invalid", 3, "Oxlen API HTTP 401: invalid key"},
      {403, "", "authentication", "api_key_invalid", 3, "Oxlen API HTTP 403"},
      {404, R"({"detail":"no such task"})", "api", "not_found", 5, "Oxlen API HTTP 404: no such task"},
      {429, R"({"error":"slow down"})", "api", "rate_limited", 7, "Oxlen API HTTP 429: slow down"},
      {500, R"({"message":"","error":"boom"})", "api", "upstream_error", 5, "Oxlen API HTTP 500: boom"},
      {502, "", "api", "upstream_error", 5, "Oxlen API HTTP 502"},
      {503, "<html>\n<body>busy</body>\n</html>\n", "api", "service_busy", 5,
       "Oxlen API HTTP 503: <html>\n<body>busy</body>\n</html>\n"},
      {418, "teapot", "api", "upstream_error", 5, "Oxlen API HTTP 418: teapot"},
  };
  Client client = NewClient(service_.BaseURL(), "k");
  for (const Case& c : cases) {
    service_.Script("POST", "/v1/images/generations", {fake::Reply::JSON(c.Status, c.Body)});
    Failure failure = failureOf([&] { client.GenerateImage(later(), ImageRequest{}); });
    EXPECT_TRUE(failure.IsCLIError) << c.Status;
    EXPECT_EQ(failure.Type, c.Type) << c.Status;
    EXPECT_EQ(failure.Subtype, c.Subtype) << c.Status;
    EXPECT_EQ(failure.Exit, c.Exit) << c.Status;
    EXPECT_EQ(failure.Code, c.Status);
    EXPECT_EQ(failure.Message, c.Message);
  }
}

TEST(ParseErrorMessageTest, PicksTheFirstNonEmptyStringMemberElseTheRawBody) {
  struct Case {
    int Status;
    std::string Body;
    std::string Message;
  };
  const Case cases[] = {
      {404, R"({"detail":"gone"})", "Oxlen API HTTP 404: gone"},
      {400, R"({"error":{"message":"inner"}})", R"(Oxlen API HTTP 400: {"error":{"message":"inner"}})"},
      {500, R"({"message":"","error":"second"})", "Oxlen API HTTP 500: second"},
      {500, R"({"message":null,"error":5,"detail":"third"})", "Oxlen API HTTP 500: third"},
      {500, R"({"error":"e","message":"m"})", "Oxlen API HTTP 500: m"},
      {400, R"({"Message":"folded"})", R"(Oxlen API HTTP 400: {"Message":"folded"})"},
      {400, R"(["message"])", R"(Oxlen API HTTP 400: ["message"])"},
      {400, R"({"message":"a"} trailing)", R"(Oxlen API HTTP 400: {"message":"a"} trailing)"},
      {400, "  spaced \n", "Oxlen API HTTP 400:   spaced \n"},
      {502, "", "Oxlen API HTTP 502"},
      {429, "{\"message\":\"slow \xff down\"}", "Oxlen API HTTP 429: slow \xef\xbf\xbd down"},
      // A byte-order mark makes the body something other than one JSON value: its raw text is kept.
      {400, "\xef\xbb\xbf{\"message\":\"m\"}", "Oxlen API HTTP 400: \xef\xbb\xbf{\"message\":\"m\"}"},
      {400, R"({"message":"lone \udc00 half"})", "Oxlen API HTTP 400: lone \xef\xbf\xbd half"},
      {400, R"({"detail":"\ud800","message":"m"})", "Oxlen API HTTP 400: m"},
      {400, R"({"message":"a","message":7,"detail":"d"})", "Oxlen API HTTP 400: d"},
      {400, "{\"error\":" + std::string(100000, '[') + std::string(100000, ']') + ",\"detail\":\"deep\"}",
       "Oxlen API HTTP 400: deep"},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseErrorMessage(c.Status, c.Body), c.Message) << c.Body;
}

TEST_F(ClientTest, SuccessfulRepliesDecodeOrFailWithTheDecoderErrorNested) {
  Client client = NewClient(service_.BaseURL(), "k");

  service_.Script("POST", "/v1/videos", {fake::Reply::JSON(200, "")});
  EXPECT_EQ(client.CreateVideo(later(), VideoRequest{}).StableID(), "");

  service_.Script("POST", "/v1/images/generations",
                  {fake::Reply::JSON(201, R"({"Data":[{"URL":"https://img/1.png"}],"other":1})")});
  ImageResponse response = client.GenerateImage(later(), ImageRequest{});
  ASSERT_EQ(response.Data.size(), 1u);
  EXPECT_EQ(response.Data[0].URL, "https://img/1.png");

  for (const char* body : {" ", R"({"seconds":8})", "{} {}"}) {
    service_.Script("POST", "/v1/videos", {fake::Reply::JSON(200, body)});
    try {
      client.CreateVideo(later(), VideoRequest{});
      ADD_FAILURE() << "decoded: " << body;
    } catch (const clierrors::CLIError&) {
      ADD_FAILURE() << "a decode failure is a plain error";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(std::string(error.what()).rfind("decode Oxlen response: ", 0), 0u) << error.what();
      try {
        std::rethrow_if_nested(error);
        ADD_FAILURE() << "no nested cause";
      } catch (const json::DecodeError& cause) {
        EXPECT_EQ(std::string(error.what()), std::string("decode Oxlen response: ") + cause.what());
      }
    }
  }
}

TEST_F(ClientTest, StatusLookupSendsAFormQuery) {
  Client client = NewClient(service_.BaseURL(), "k");
  service_.Script("GET", "/oxlenapi", {fake::Reply::JSON(200, R"({"status":"queued"})")});
  client.GetVideoStatus(later(), "a b/c", "");
  client.GetVideoStatus(later(), "id", "oxlen video&x");
  client.GetVideoStatus(later(), "", "");
  auto requests = service_.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].Target, "/oxlenapi?video_id=a+b%2Fc");
  EXPECT_EQ(requests[1].Target, "/oxlenapi?model_name=oxlen+video%26x&video_id=id");
  EXPECT_EQ(requests[2].Target, "/oxlenapi?video_id=");
}

TEST_F(ClientTest, StatusLookupFallsBackToThePathOnlyAfterA404) {
  Client client = NewClient(service_.BaseURL(), "k");
  const std::string id = "v 1/2";
  const std::string fallbackPath = "/v1/videos/v%201%2F2";

  // 404, then a record from the fallback.
  service_.Script("GET", "/oxlenapi", {fake::Reply::JSON(404, R"({"error":"first"})")});
  service_.Script("GET", fallbackPath, {fake::Reply::JSON(200, R"({"video_id":"found","status":"completed"})")});
  EXPECT_EQ(client.GetVideoStatus(later(), id, "m").StableID(), "found");
  EXPECT_EQ(service_.Requests().back().Target, fallbackPath);

  // 404, then a failing fallback of any kind: the first 404 is what the caller sees.
  for (const fake::Reply& second :
       {fake::Reply::JSON(404, R"({"error":"second"})"), fake::Reply::JSON(500, R"({"error":"second"})"), [] {
          fake::Reply drop;
          drop.Drop = true;
          return drop;
        }()}) {
    service_.Script("GET", fallbackPath, {second});
    Failure failure = failureOf([&] { client.GetVideoStatus(later(), id, ""); });
    EXPECT_EQ(failure.Code, 404);
    EXPECT_EQ(failure.Message, "Oxlen API HTTP 404: first");
  }

  // Any other failure of the first lookup is returned without a second request.
  struct Case {
    fake::Reply First;
    std::string Expected;
  };
  fake::Reply dropped;
  dropped.Drop = true;
  const Case cases[] = {
      {fake::Reply::JSON(401, R"({"error":"no"})"), "Oxlen API HTTP 401: no"},
      {fake::Reply::JSON(500, ""), "Oxlen API HTTP 500"},
      {fake::Reply::JSON(200, R"({"seconds":5})"), "decode Oxlen response: "},
      {dropped, "network error: Get "},
  };
  for (const Case& c : cases) {
    service_.Script("GET", "/oxlenapi", {c.First});
    std::size_t before = service_.Requests().size();
    Failure failure = failureOf([&] { client.GetVideoStatus(later(), id, ""); });
    std::string text = failure.IsCLIError ? failure.Message : failure.Text;
    EXPECT_EQ(text.rfind(c.Expected, 0), 0u) << text;
    auto requests = service_.Requests();
    for (std::size_t i = before; i < requests.size(); ++i) EXPECT_EQ(requests[i].Path, "/oxlenapi");
  }
}

TEST_F(ClientTest, AllRequestsOfARunShareOneConnection) {
  Client client = NewClient(service_.BaseURL(), "k");
  client.CreateVideo(later(), videoRequest("m", "p"));
  for (int i = 0; i < 4; ++i) client.GetVideoStatus(later(), "task-1", "");
  EXPECT_EQ(service_.Requests().size(), 5u);
  EXPECT_EQ(service_.Connections(), 1);
}

TEST_F(ClientTest, ASubmissionIsNeverSentTwice) {
  // A POST after other requests opens a connection of its own, so libcurl's
  // silent resend on a reused connection that dies cannot apply to it.
  Client client = NewClient(service_.BaseURL(), "k");
  service_.Script("GET", "/oxlenapi", {fake::Reply::JSON(200, "{}")});
  client.GetVideoStatus(later(), "x", "");
  fake::Reply dropped;
  dropped.Drop = true;
  service_.Script("POST", "/v1/videos", {dropped});
  Failure failure = failureOf([&] { client.CreateVideo(later(), videoRequest("m", "p")); });
  EXPECT_EQ(failure.Subtype, "transport");
  EXPECT_EQ(failure.Message, "network error: Post \"" + service_.BaseURL() +
                                 "/v1/videos\": the server closed the connection without a reply");
  int posts = 0;
  for (const auto& request : service_.Requests()) posts += request.Method == "POST";
  EXPECT_EQ(posts, 1);
}

TEST_F(ClientTest, ARefusedConnectionIsANetworkError) {
  int port = closedPort();
  std::string base = "http://127.0.0.1:" + std::to_string(port);
  Client client = NewClient(base, "k");
  Failure failure = failureOf([&] { client.CreateVideo(later(), VideoRequest{}); });
  EXPECT_EQ(failure.Type, "network");
  EXPECT_EQ(failure.Subtype, "transport");
  EXPECT_EQ(failure.Exit, 4);
  EXPECT_EQ(failure.Message, "network error: Post \"" + base + "/v1/videos\": connect to 127.0.0.1 port " +
                                 std::to_string(port) + ": connection refused");
}

TEST(ClientRequestBuildingTest, UnusableBaseURLs) {
  // A URL that does not parse is the builder's plain error; nothing is sent.
  Failure unparsable = failureOf([] { NewClient("http://a b", "k").CreateVideo(later(), VideoRequest{}); });
  EXPECT_FALSE(unparsable.IsCLIError);
  EXPECT_EQ(unparsable.Text, R"(parse "http://a b/v1/videos": invalid character " " in host name)");

  // A scheme other than http or https is the HTTP client's failure, never a guess.
  struct Case {
    std::string Base;
    std::string Message;
  };
  const Case cases[] = {
      {"ftp://example.com", R"(network error: Post "ftp://example.com/v1/videos": unsupported protocol scheme "ftp")"},
      {"example.com", R"(network error: Post "example.com/v1/videos": unsupported protocol scheme "")"},
      {"localhost:8080", R"(network error: Post "localhost:8080/v1/videos": unsupported protocol scheme "localhost")"},
      {"http:opaque", R"(network error: Post "http:opaque/v1/videos": no Host in request URL)"},
  };
  for (const Case& c : cases) {
    Failure failure = failureOf([&] { NewClient(c.Base, "k").CreateVideo(later(), VideoRequest{}); });
    EXPECT_TRUE(failure.IsCLIError) << c.Base;
    EXPECT_EQ(failure.Message, c.Message);
  }
}

TEST_F(ClientTest, AKeyThatWouldSplitTheHeaderIsRefusedBeforeSending) {
  Client client = NewClient(service_.BaseURL(), "sk\r\nX-Injected: 1");
  Failure failure = failureOf([&] { client.CreateVideo(later(), VideoRequest{}); });
  EXPECT_EQ(failure.Message, "network error: Post \"" + service_.BaseURL() +
                                 "/v1/videos\": invalid header field value for \"Authorization\"");
  EXPECT_TRUE(service_.Requests().empty());
}

TEST_F(ClientTest, DeadlineAndTimeLimitCutARequestShort) {
  fake::Reply hang;
  hang.Hang = true;
  service_.Script("POST", "/v1/videos", {hang});

  // The deadline is the smaller: its text.
  Client client = NewClient(service_.BaseURL(), "k");
  Failure byDeadline = failureOf([&] { client.CreateVideo(platform::Deadline(milliseconds(200)), VideoRequest{}); });
  EXPECT_EQ(byDeadline.Message,
            "network error: Post \"" + service_.BaseURL() + "/v1/videos\": context deadline exceeded");

  // The client's own limit is the smaller.
  Client limited(service_.BaseURL(), "k", http::NewTransport(), milliseconds(200));
  Failure byLimit = failureOf([&] { limited.CreateVideo(later(), VideoRequest{}); });
  EXPECT_EQ(byLimit.Message,
            "network error: Post \"" + service_.BaseURL() + "/v1/videos\": request timed out after 200ms");

  // An expired deadline sends nothing.
  std::size_t before = service_.Requests().size();
  Failure expired = failureOf([&] { client.GetVideoStatus(platform::Deadline(milliseconds(-1)), "x", ""); });
  EXPECT_EQ(expired.Message,
            "network error: Get \"" + service_.BaseURL() + "/oxlenapi?video_id=x\": context deadline exceeded");
  EXPECT_EQ(service_.Requests().size(), before);
}

TEST_F(ClientTest, AReplyBodyCutShortIsAPlainReadError) {
  fake::Reply truncated = fake::Reply::JSON(200, R"({"id":"task-1","status":"queued","padding":"0123456789"})");
  truncated.TruncateBody = true;
  service_.Script("POST", "/v1/videos", {truncated});
  Client client = NewClient(service_.BaseURL(), "k");
  // What follows the URL is libcurl's to word.
  support::ExpectThrow<http::ResponseReadError>(
      [&] { client.CreateVideo(later(), VideoRequest{}); },
      [&](const http::ResponseReadError& error) {
        EXPECT_EQ(std::string(error.what()).rfind("reading the reply body of Post \"" + service_.BaseURL(), 0), 0u)
            << error.what();
      });
}

TEST_F(ClientTest, RedirectsAreFollowedAndResendTheBodyOn307And308) {
  Client client = NewClient(service_.BaseURL(), "k");
  VideoRequest request = videoRequest("m", "p");
  const std::string image = "data:image/png;base64," + std::string(300 * 1024, 'A');
  request.Image = image;
  for (int status : {307, 308}) {
    service_.Script("POST", "/v1/videos", {fake::Reply::Redirect(status, "/v2/videos")});
    service_.Script("POST", "/v2/videos", {fake::Reply::JSON(200, R"({"id":"moved"})")});
    EXPECT_EQ(client.CreateVideo(later(), request).StableID(), "moved");
    auto requests = service_.Requests();
    ASSERT_GE(requests.size(), 2u);
    const fake::Request& first = requests[requests.size() - 2];
    const fake::Request& second = requests.back();
    EXPECT_EQ(second.Method, "POST");
    EXPECT_EQ(second.Target, "/v2/videos");
    EXPECT_EQ(second.Body, first.Body);
    EXPECT_EQ(second.Body.size(), image.size() + std::string(R"({"model":"m","prompt":"p","image":""})").size());
    EXPECT_EQ(second.Header("Authorization"), "Bearer k");
  }

  // 303 turns the POST into a GET without a body.
  service_.Script("POST", "/v1/videos", {fake::Reply::Redirect(303, "/v1/videos/result")});
  service_.Script("GET", "/v1/videos/result", {fake::Reply::JSON(200, R"({"id":"seen"})")});
  EXPECT_EQ(client.CreateVideo(later(), request).StableID(), "seen");
  EXPECT_EQ(service_.Requests().back().Method, "GET");
  EXPECT_EQ(service_.Requests().back().BodyLength, 0u);
}

TEST_F(ClientTest, AuthorizationNeverFollowsARedirectToAnotherOrigin) {
  fake::Service other;
  const std::string port = std::to_string(service_.Port());
  struct Case {
    std::string Location;
    fake::Service* Target;
  };
  const Case cases[] = {
      {other.BaseURL() + "/landing", &other},                // another port
      {"http://localhost:" + port + "/landing", &service_},  // another host name
  };
  Client client = NewClient(service_.BaseURL(), "sk-secret");
  for (const Case& c : cases) {
    service_.Script("GET", "/oxlenapi", {fake::Reply::Redirect(302, c.Location)});
    c.Target->Script("GET", "/landing", {fake::Reply::JSON(200, R"({"id":"landed"})")});
    EXPECT_EQ(client.GetVideoStatus(later(), "x", "").StableID(), "landed") << c.Location;
    fake::Request landed = c.Target->Requests().back();
    EXPECT_EQ(landed.Target, "/landing");
    EXPECT_FALSE(landed.Header("Authorization").has_value()) << c.Location;
    EXPECT_EQ(landed.Header("X-Source"), "cli");
  }

  // Back on the first origin, the credential is sent again.
  service_.Script("GET", "/oxlenapi", {fake::Reply::Redirect(302, "/landing")});
  service_.Script("GET", "/landing", {fake::Reply::JSON(200, R"({"id":"home"})")});
  EXPECT_EQ(client.GetVideoStatus(later(), "x", "").StableID(), "home");
  EXPECT_EQ(service_.Requests().back().Header("Authorization"), "Bearer sk-secret");
}

TEST_F(ClientTest, RedirectLimitAndSchemes) {
  Client client = NewClient(service_.BaseURL(), "k");
  // Ten redirects are followed; the eleventh is a failure.
  for (int i = 0; i < 11; ++i) {
    service_.Script("GET", "/hop/" + std::to_string(i), {fake::Reply::Redirect(302, "/hop/" + std::to_string(i + 1))});
  }
  service_.Script("GET", "/hop/10", {fake::Reply::JSON(200, R"({"id":"ten"})")});
  service_.Script("GET", "/oxlenapi", {fake::Reply::Redirect(302, "/hop/1")});
  EXPECT_EQ(client.GetVideoStatus(later(), "x", "").StableID(), "ten");

  service_.Script("GET", "/hop/10", {fake::Reply::Redirect(302, "/hop/11")});
  service_.Script("GET", "/hop/11", {fake::Reply::JSON(200, R"({"id":"eleven"})")});
  Failure tooMany = failureOf([&] { client.GetVideoStatus(later(), "x", ""); });
  EXPECT_EQ(tooMany.Message,
            "network error: Get \"" + service_.BaseURL() + "/oxlenapi?video_id=x\": stopped after 10 redirects");

  service_.Script("GET", "/oxlenapi", {fake::Reply::Redirect(302, "ftp://127.0.0.1/file")});
  Failure ftp = failureOf([&] { client.GetVideoStatus(later(), "x", ""); });
  EXPECT_EQ(ftp.Message, "network error: Get \"" + service_.BaseURL() +
                             "/oxlenapi?video_id=x\": unsupported protocol scheme \"ftp\"");
}

TEST(ClientProxyTest, PlainHTTPGoesThroughTheProxyNamedInLowerCase) {
  fake::Service proxy;
  proxy.Handle("GET", "http://service.invalid/",
               [](const fake::Request&) { return fake::Reply::JSON(200, R"({"id":"via-proxy"})"); });
  ScopedEnv noProxy("no_proxy", std::nullopt);
  ScopedEnv noProxyUpper("NO_PROXY", std::nullopt);
  ScopedEnv httpProxy("http_proxy", proxy.BaseURL());
  Client client = NewClient("http://service.invalid", "k");
  EXPECT_EQ(client.GetVideoStatus(later(), "x", "").StableID(), "via-proxy");
  EXPECT_EQ(proxy.Requests().back().Target, "http://service.invalid/oxlenapi?video_id=x");
}

// The file name a certificate directory lists it under: its subject hash.
std::string hashedName(const std::string& pem) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
  std::unique_ptr<X509, decltype(&X509_free)> certificate(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr),
                                                          X509_free);
  char name[32];
  std::snprintf(name, sizeof name, "%08lx.0", X509_subject_name_hash(certificate.get()));
  return name;
}

TEST(ClientTLSTest, ASelfSignedServerIsRefusedUntilItsCertificateIsTrusted) {
  ScopedEnv noProxy("no_proxy", "*");
  ScopedEnv noDir("SSL_CERT_DIR", std::nullopt);
  fake::Options options;
  options.TLS = true;
  fake::Service service(options);
  ASSERT_EQ(service.BaseURL().rfind("https://", 0), 0u);

  {
    ScopedEnv noFile("SSL_CERT_FILE", std::nullopt);
    Failure failure = failureOf([&] { NewClient(service.BaseURL(), "k").CreateVideo(later(), VideoRequest{}); });
    EXPECT_EQ(failure.Subtype, "transport");
    EXPECT_NE(failure.Message.find("certificate"), std::string::npos) << failure.Message;
  }

  support::TempDir dir;
  {
    std::string pem = dir.Write("fake.pem", service.CertificatePEM());
    ScopedEnv file("SSL_CERT_FILE", pem);
    VideoStatus status = NewClient(service.BaseURL(), "k").CreateVideo(later(), videoRequest("m", "p"));
    EXPECT_EQ(status.Status, "queued");
    EXPECT_EQ(service.Requests().back().Header("Authorization"), "Bearer k");
  }
  {
    std::filesystem::create_directory(dir.Path() + "/certs");
    dir.Write("certs/" + hashedName(service.CertificatePEM()), service.CertificatePEM());
    ScopedEnv noFile("SSL_CERT_FILE", std::nullopt);
    ScopedEnv directory("SSL_CERT_DIR", dir.Path() + "/certs");
    VideoStatus status = NewClient(service.BaseURL(), "k").CreateVideo(later(), videoRequest("m", "p"));
    EXPECT_EQ(status.Status, "queued");
  }
}

}  // namespace
}  // namespace oxlen
