// The guarantees that hold on every path at once: a service that echoes the
// API key, the base URL's password and characters that break, forge or
// reorder lines in every member that can reach the output, for every command.
// Whatever the path, no secret is written, no such character reaches a line
// raw, and standard error carries at most one envelope.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "fake/service.h"
#include "in_process.h"
#include "support/scoped_env.h"
#include "text/utf8.h"

namespace {

const std::string apiKey = "sk-echoed-1234567890";
const std::string password = "pw-secret-98765";
// Line feed, carriage return, vertical tab, form feed, an information
// separator, escape, DEL, NEL, the line and paragraph separators, a
// right-to-left override and a first-strong isolate, a byte that is not UTF-8.
const std::string unsafe = "\n\r\x0b\x0c\x1c\x1b\x7f\xc2\x85\xe2\x80\xa8\xe2\x80\xa9\xe2\x80\xae\xe2\x81\xa8\xff";

// Text the service sends back: the secrets among the unsafe characters.
std::string echo() { return "echo" + unsafe + apiKey + unsafe + password + "\\n"; }

bool isUnsafeRune(char32_t r) {
  return r < 0x20 || r == 0x7f || (r >= 0x80 && r <= 0x9f) || r == 0x2028 || r == 0x2029 ||
         (r >= 0x202a && r <= 0x202e) || (r >= 0x2066 && r <= 0x2069);
}

// The lines of text; each must end with a line feed.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    EXPECT_NE(end, std::string::npos) << "a line without its line feed";
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// What every line outside the envelope must hold to: nothing unsafe, raw.
void expectSafeLine(const std::string& line) {
  for (std::size_t i = 0; i < line.size();) {
    if (text::UTF8SequenceLength(line, i) == 0) {
      ADD_FAILURE() << "a byte that is not UTF-8 in: " << line;
      return;
    }
    const text::DecodedRune d = text::DecodeRune(std::string_view(line).substr(i));
    if (d.rune != U'\t' && isUnsafeRune(d.rune)) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(d.rune) << " raw in: " << line;
      return;
    }
    i += d.width;
  }
}

void expectGuarantees(const inprocess::Ran& ran) {
  for (const std::string* stream : {&ran.out, &ran.err}) {
    EXPECT_EQ(stream->find(apiKey), std::string::npos) << *stream;
    EXPECT_EQ(stream->find(password), std::string::npos) << *stream;
  }
  for (const std::string& line : linesOf(ran.out)) expectSafeLine(line);
  int envelopes = 0;
  for (const std::string& line : linesOf(ran.err)) {
    if (!line.starts_with(R"({"ok":false)")) {
      expectSafeLine(line);
      continue;
    }
    // The envelope keeps its JSON: one line that parses, whatever it holds.
    ++envelopes;
    EXPECT_TRUE(nlohmann::json::accept(line)) << line;
    EXPECT_EQ(line.find("\xe2\x80\xa8"), std::string::npos);
    EXPECT_EQ(line.find("\xe2\x80\xa9"), std::string::npos);
  }
  EXPECT_LE(envelopes, 1) << ran.err;
  EXPECT_EQ(envelopes, ran.exit == 0 ? 0 : 1) << ran.err;
}

// A JSON string of text with its bytes as they are: a byte that is not
// UTF-8 stays raw, as a careless service would send it.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      static constexpr char hex[] = "0123456789abcdef";
      out += "\\u00";
      out += hex[(c >> 4) & 0xf];
      out += hex[c & 0xf];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// The document with every string "ECHO" in it standing for the echo.
std::string jsonOf(const nlohmann::json& value) {
  std::string text = value.dump();
  const std::string placeholder = "\"ECHO\"";
  for (std::size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at)) {
    const std::string replacement = quoted(echo());
    text.replace(at, placeholder.size(), replacement);
    at += replacement.size();
  }
  return text;
}

struct Path {
  std::string name;
  std::vector<std::string> args;  // after the global options
  // The replies of the service, by method and path.
  std::vector<std::pair<std::pair<std::string, std::string>, std::vector<fake::Reply>>> replies;
  int exit;
};

class Guarantees : public ::testing::Test {
 protected:
  ScopedEnv noProxy_{"no_proxy", "*"};
  ScopedEnv noConfig_{"OXLEN_CONFIG_DIR", "/nonexistent-oxlen-test-dir"};
  fake::Service service_;

  // The base URL with the password in its user information.
  std::string baseURL() const { return "http://user:" + password + "@127.0.0.1:" + std::to_string(service_.Port()); }
};

TEST_F(Guarantees, NoSecretNoUnsafeCharacterAndOneEnvelopeOnEveryPath) {
  const std::string e = echo();
  const nlohmann::json echoed = "ECHO";
  auto status = [&](nlohmann::json fields) { return fake::Reply::JSON(200, jsonOf(fields)); };
  const nlohmann::json everyMember = {{"id", echoed},     {"task_id", echoed}, {"video_id", echoed},
                                      {"status", echoed}, {"url", echoed},     {"remixed_from_video_id", echoed},
                                      {"model", echoed},  {"object", echoed},  {"progress", 7}};
  nlohmann::json failedWithObject = everyMember;
  failedWithObject["status"] = "failed";
  failedWithObject["error"] = {{"message", echoed}};
  nlohmann::json failedWithString = failedWithObject;
  failedWithString["error"] = echoed;
  nlohmann::json failedWithArray = failedWithObject;
  failedWithArray["error"] = {echoed, {{"k", echoed}}, 1.5};
  nlohmann::json completed = everyMember;
  completed["status"] = "completed";
  nlohmann::json completedRemix = completed;
  completedRemix.erase("url");
  nlohmann::json queued = everyMember;
  queued["status"] = "queued";

  const fake::Reply errorObject = fake::Reply::JSON(400, jsonOf({{"message", echoed}}));
  fake::Reply errorText;
  errorText.status = 502;
  errorText.body = e;

  const std::pair<std::string, std::string> images{"POST", "/v1/images/generations"};
  const std::pair<std::string, std::string> create{"POST", "/v1/videos"};
  const std::pair<std::string, std::string> lookup{"GET", "/oxlenapi"};
  const std::vector<std::string> imageArgs = {"image", "generate", "--prompt", "p"};
  const std::vector<std::string> videoArgs = {"video", "generate", "--prompt", "p", "--poll-interval", "1"};
  const std::vector<std::string> statusArgs = {"video", "status", "t1"};
  const std::vector<std::string> waitArgs = {"video", "status", "t1", "--wait", "--poll-interval", "1"};

  const std::vector<Path> paths = {
      {"image urls", imageArgs, {{images, {fake::Reply::JSON(200, jsonOf({{"data", {{{"url", echoed}}}}}))}}}, 0},
      {"image error object", imageArgs, {{images, {errorObject}}}, 2},
      {"image error text", imageArgs, {{images, {errorText}}}, 5},
      {"video completed",
       videoArgs,
       {{create, {status(everyMember)}}, {lookup, {status(queued), status(completed)}}},
       0},
      {"video remix", videoArgs, {{create, {status(everyMember)}}, {lookup, {status(completedRemix)}}}, 0},
      {"video failed object", videoArgs, {{create, {status(everyMember)}}, {lookup, {status(failedWithObject)}}}, 5},
      {"video failed string", videoArgs, {{create, {status(everyMember)}}, {lookup, {status(failedWithString)}}}, 5},
      {"video failed array", videoArgs, {{create, {status(everyMember)}}, {lookup, {status(failedWithArray)}}}, 5},
      {"video create error", videoArgs, {{create, {errorObject}}}, 2},
      {"video lookup error", videoArgs, {{create, {status(everyMember)}}, {lookup, {errorText}}}, 5},
      {"status line", statusArgs, {{lookup, {status(everyMember)}}}, 0},
      {"status completed", statusArgs, {{lookup, {status(completed)}}}, 0},
      {"status failed", statusArgs, {{lookup, {status(failedWithObject)}}}, 5},
      {"status error", statusArgs, {{lookup, {errorObject}}}, 2},
      {"status wait", waitArgs, {{lookup, {status(queued), status(completed)}}}, 0},
      {"status wait failed", waitArgs, {{lookup, {status(queued), status(failedWithArray)}}}, 5},
      {"doctor", {"doctor"}, {{{"GET", "/"}, {errorText}}}, 0},
      {"key status", {"key", "status"}, {}, 0},
      // What the caller gave, echoed by the program itself.
      {"dry run", {"--dry-run", "image", "generate", "--prompt", apiKey + " " + password}, {}, 0},
      {"invalid option value", {"image", "generate", "--prompt", "p", "--model", apiKey}, {}, 2},
  };
  for (const Path& path : paths) {
    SCOPED_TRACE(path.name);
    for (const auto& [route, replies] : path.replies) service_.Script(route.first, route.second, replies);
    std::vector<std::string> args = {"--api-key", apiKey, "--base-url", baseURL()};
    args.insert(args.end(), path.args.begin(), path.args.end());
    const inprocess::Ran ran = inprocess::Run(args);
    EXPECT_EQ(ran.exit, path.exit) << ran.err;
    expectGuarantees(ran);
  }
}

// The key is hidden from wherever it comes, here the environment, once it
// has 8 bytes: a shorter one could match ordinary words.
TEST_F(Guarantees, AKeyFromTheEnvironmentIsHiddenFromEightBytesOn) {
  for (const auto& [key, shown] : {std::pair<std::string, std::string>{"12345678", "***"}, {"1234567", "1234567"}}) {
    ScopedEnv fromEnvironment{"OXLEN_API_KEY", key};
    service_.Script("GET", "/oxlenapi", {fake::Reply::JSON(400, jsonOf({{"message", "bad " + key}}))});
    const inprocess::Ran ran = inprocess::Run({"--base-url", service_.BaseURL(), "video", "status", "t1"});
    EXPECT_EQ(ran.exit, 2);
    EXPECT_NE(ran.err.find(R"("message":"Oxlen API HTTP 400: bad )" + shown + "\""), std::string::npos) << ran.err;
  }
}

// A connection that fails names the URL with its password hidden.
TEST_F(Guarantees, ANetworkErrorShowsNoPassword) {
  const inprocess::Ran ran = inprocess::Run(
      {"--api-key", apiKey, "--base-url", "http://user:" + password + "@127.0.0.1:1", "video", "status", "t1"});
  EXPECT_EQ(ran.exit, 4);
  EXPECT_NE(ran.err.find("http://user:***@127.0.0.1:1/oxlenapi"), std::string::npos) << ran.err;
  expectGuarantees(ran);
}

}  // namespace
