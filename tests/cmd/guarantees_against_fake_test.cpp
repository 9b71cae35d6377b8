// The guarantees that hold on every path at once: a service that echoes the
// API key, the base URL's password and characters that break, forge or
// reorder lines in every member that can reach the output, for every command.
// Whatever the path, no secret is written, no such character reaches a line
// raw, and standard error carries at most one envelope.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fake/service.h"
#include "in_process.h"
#include "support/fixed_environment.h"
#include "support/manual_clock.h"
#include "support/scoped_env.h"
#include "text/utf8.h"

namespace {

// A key as the tests give it, and the pieces of it that each form the
// program could write it in keeps as they are: none may appear anywhere.
struct Key {
  std::string Text;
  std::vector<std::string> Telltales;
};

const Key plainKey = {"sk-echoed-1234567890", {"sk-echoed-1234567890"}};
// A quote, a backslash, a tab, "+/=", "<>&", "%", a blank and text beyond
// ASCII: every form of it differs (quoted, escaped for JSON, for a line, for
// a query, for a path, ...), and each piece between them is one no other
// text holds.
const Key escapedKey = {"sk-Zq7\"Xw4\\Jv5\tKp6+Lm8/Rt9=Bn2<Cd3>Fg1&Hj0%Ny5 Ps7\u00e9Qx2",
                        {"Zq7", "Xw4", "Jv5", "Kp6", "Lm8", "Rt9", "Bn2", "Cd3", "Fg1", "Hj0", "Ny5", "Ps7", "Qx2"}};
const std::string password = "pw-secret-98765";
// Line feed, carriage return, vertical tab, form feed, an information
// separator, escape, DEL, NEL, the line and paragraph separators, a
// right-to-left override and a first-strong isolate, a byte that is not UTF-8.
const std::string unsafe = "\n\r\x0b\x0c\x1c\x1b\x7f\xc2\x85\xe2\x80\xa8\xe2\x80\xa9\xe2\x80\xae\xe2\x81\xa8\xff";

// Text the service sends back: the secrets among the unsafe characters.
std::string echo(const Key& key) { return "echo" + unsafe + key.Text + unsafe + password + "\\n"; }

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
    if (d.Rune != U'\t' && isUnsafeRune(d.Rune)) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(d.Rune) << " raw in: " << line;
      return;
    }
    i += d.Width;
  }
}

void expectGuarantees(const inprocess::Ran& ran, const Key& key = plainKey) {
  for (const std::string* stream : {&ran.Out, &ran.Err}) {
    for (const std::string& telltale : key.Telltales) EXPECT_EQ(stream->find(telltale), std::string::npos) << *stream;
    EXPECT_EQ(stream->find(password), std::string::npos) << *stream;
  }
  for (const std::string& line : linesOf(ran.Out)) expectSafeLine(line);
  int envelopes = 0;
  for (const std::string& line : linesOf(ran.Err)) {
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
  EXPECT_LE(envelopes, 1) << ran.Err;
  EXPECT_EQ(envelopes, ran.Exit == 0 ? 0 : 1) << ran.Err;
}

// A JSON string of text with its bytes as they are: a byte that is not
// UTF-8 stays raw, as a careless service would send it. Escaped as most JSON
// writers do.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\t' || c == '\n' || c == '\r' || c == '\b' || c == '\f') {
      out += '\\';
      out += c == '\t' ? 't' : c == '\n' ? 'n' : c == '\r' ? 'r' : c == '\b' ? 'b' : 'f';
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

// The document with every string "ECHO" in it standing for the echo, and
// every "KEY" for the key alone.
std::string jsonOf(const nlohmann::json& value, const Key& key) {
  std::string text = value.dump();
  for (const auto& [placeholder, stand] : {std::pair<std::string, std::string>{"\"ECHO\"", echo(key)},
                                           std::pair<std::string, std::string>{"\"KEY\"", key.Text}}) {
    for (std::size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at)) {
      const std::string replacement = quoted(stand);
      text.replace(at, placeholder.size(), replacement);
      at += replacement.size();
    }
  }
  return text;
}

struct Path {
  std::string Name;
  std::vector<std::string> Args;  // after the global options
  // The replies of the service, by method and path.
  std::vector<std::pair<std::pair<std::string, std::string>, std::vector<fake::Reply>>> Replies;
  int Exit;
};

// No key, no saved store and no base URL but what a test gives.
support::FixedEnvironment environmentWith(const std::optional<std::string>& key) {
  support::FixedEnvironment environment({{"OXLEN_CONFIG_DIR", "/nonexistent-oxlen-test-dir"}});
  if (key) environment.Set("OXLEN_API_KEY", *key);
  return environment;
}

class Guarantees : public ::testing::Test {
 protected:
  ScopedEnv noProxy_{"no_proxy", "*"};  // the transport reads the process's own
  fake::Service service_;
  // The waits between lookups pass at once.
  support::ManualClock clock_;

  // The whole program in process, the key in its environment when given.
  inprocess::Ran run(const std::vector<std::string>& args, const std::optional<std::string>& key = std::nullopt) {
    return inprocess::Run(args, clock_, environmentWith(key));
  }

  // The base URL with the password in its user information.
  std::string baseURL() const { return "http://user:" + password + "@127.0.0.1:" + std::to_string(service_.Port()); }

  // Every path, with key given as --api-key.
  void expectGuaranteesOnEveryPath(const Key& key);
};

void Guarantees::expectGuaranteesOnEveryPath(const Key& key) {
  const std::string e = echo(key);
  const nlohmann::json echoed = "ECHO";
  auto json = [&](int status, const nlohmann::json& fields) { return fake::Reply::JSON(status, jsonOf(fields, key)); };
  auto status = [&](nlohmann::json fields) { return json(200, fields); };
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
  // The service names the task by the key itself.
  const nlohmann::json namedByKey = {{"id", "KEY"}, {"status", "queued"}};

  const fake::Reply errorObject = json(400, {{"message", echoed}});
  // A JSON body without a message is the message whole: the key in its JSON
  // form, escaped once more in the envelope.
  const fake::Reply errorDocument = json(500, {{"detail", {{"key", echoed}}}});
  fake::Reply errorText;
  errorText.Status = 502;
  errorText.Body = e;
  fake::Reply dropped;
  dropped.Drop = true;

  const std::pair<std::string, std::string> images{"POST", "/v1/images/generations"};
  const std::pair<std::string, std::string> create{"POST", "/v1/videos"};
  const std::pair<std::string, std::string> lookup{"GET", "/oxlenapi"};
  const std::vector<std::string> imageArgs = {"image", "generate", "--prompt", "p"};
  const std::vector<std::string> videoArgs = {"video", "generate", "--prompt", "p", "--poll-interval", "1"};
  const std::vector<std::string> statusArgs = {"video", "status", "t1"};
  const std::vector<std::string> waitArgs = {"video", "status", "t1", "--wait", "--poll-interval", "1"};

  const std::vector<Path> paths = {
      {"image urls", imageArgs, {{images, {status({{"data", {{{"url", echoed}}}}})}}}, 0},
      {"image error object", imageArgs, {{images, {errorObject}}}, 2},
      {"image error text", imageArgs, {{images, {errorText}}}, 5},
      {"image error document", imageArgs, {{images, {errorDocument}}}, 5},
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
      // The failed lookup quotes its URL, the key query-escaped in it.
      {"video named by the key, lookup fails", videoArgs, {{create, {status(namedByKey)}}, {lookup, {dropped}}}, 4},
      {"status line", statusArgs, {{lookup, {status(everyMember)}}}, 0},
      {"status completed", statusArgs, {{lookup, {status(completed)}}}, 0},
      {"status failed", statusArgs, {{lookup, {status(failedWithObject)}}}, 5},
      {"status error", statusArgs, {{lookup, {errorObject}}}, 2},
      {"status wait", waitArgs, {{lookup, {status(queued), status(completed)}}}, 0},
      {"status wait failed", waitArgs, {{lookup, {status(queued), status(failedWithArray)}}}, 5},
      {"status of the key, lookup fails", {"video", "status", key.Text}, {{lookup, {dropped}}}, 4},
      {"doctor", {"doctor"}, {{{"GET", "/"}, {errorText}}}, 0},
      {"key status", {"key", "status"}, {}, 0},
      // What the caller gave, echoed by the program itself.
      {"dry run", {"--dry-run", "image", "generate", "--prompt", key.Text + " " + password}, {}, 0},
      {"invalid option value", {"image", "generate", "--prompt", "p", "--model", key.Text}, {}, 2},
      {"unknown schema", {"schema", key.Text}, {}, 2},
  };
  for (const Path& path : paths) {
    SCOPED_TRACE(path.Name);
    for (const auto& [route, replies] : path.Replies) service_.Script(route.first, route.second, replies);
    std::vector<std::string> args = {"--api-key", key.Text, "--base-url", baseURL()};
    args.insert(args.end(), path.Args.begin(), path.Args.end());
    const inprocess::Ran ran = run(args);
    EXPECT_EQ(ran.Exit, path.Exit) << ran.Err;
    expectGuarantees(ran, key);
  }
}

TEST_F(Guarantees, NoSecretNoUnsafeCharacterAndOneEnvelopeOnEveryPath) { expectGuaranteesOnEveryPath(plainKey); }

// A key whose every form differs is hidden in each of them.
TEST_F(Guarantees, AKeyWithQuotesEscapesAndTextBeyondASCIIIsHiddenInEveryForm) {
  expectGuaranteesOnEveryPath(escapedKey);
}

// The parser's own errors quote the words they refuse: the secrets the
// command line and the environment name are hidden before it reads one.
TEST_F(Guarantees, ParseErrorsShowNoSecret) {
  struct Case {
    std::string Name;
    std::vector<std::string> Args;
    std::optional<std::string> KeyInEnvironment;
  };
  const std::string key = "sk_live_SECRET123";
  const std::string base = "--base-url=http://user:" + password + "@127.0.0.1:1";
  const std::vector<Case> cases = {
      {"a key as an option's value", {"--api-key", key, "video", "generate", "--prompt", "p", "--width", key}, {}},
      {"joined to its option", {"--api-key=" + key, "video", "generate", "--prompt", "p", "--num-frames=" + key}, {}},
      {"given after the command", {"video", "generate", "--num-frames", key, "--api-key", key}, {}},
      {"as a command word", {"--api-key", key, key}, {}},
      {"from the environment", {key}, key},
      {"escaped, as a value", {"--api-key", escapedKey.Text, "video", "status", "t", "--timeout", escapedKey.Text}, {}},
      {"escaped, from the environment",
       {"video", "status", "t", "--poll-interval=" + escapedKey.Text},
       escapedKey.Text},
      {"the password", {base, "video", "generate", "--prompt", "p", "--height", password}, {}},
      // The word given to key set, refused as an option: whole, after a
      // switch letter, or joined to a value.
      {"key set, a dash first", {"key", "set", "-" + key}, {}},
      {"key set, after -h", {"key", "set", "-h" + key}, {}},
      {"key set, two dashes", {"key", "set", "--" + key + "=1"}, {}},
      {"key set, escaped", {"key", "set", "-" + escapedKey.Text}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const inprocess::Ran ran = run(c.Args, c.KeyInEnvironment);
    EXPECT_EQ(ran.Exit, 1) << ran.Err;
    EXPECT_EQ(ran.Out, "");
    expectGuarantees(ran, {key, {"SECRET123"}});
    expectGuarantees(ran, escapedKey);
    EXPECT_NE(ran.Err.find("***"), std::string::npos) << ran.Err;
  }
}

// A password that begins with a line feed once decoded ("%0A...") holds
// back no line end: with both streams in one, as `2>&1` has them, each
// progress line ends before the result begins.
TEST(LineEnds, ASecretThatBeginsWithALineFeedHoldsBackNoLineEnd) {
  ScopedEnv noProxy{"no_proxy", "*"};
  fake::Options options;
  options.ProgressStep = 100;
  fake::Service service(options);
  const std::string baseURL = "http://user:%0Aabcdefgh@127.0.0.1:" + std::to_string(service.Port());
  cli::MemoryStream both;
  support::ManualClock clock;
  const support::FixedEnvironment environment = environmentWith(std::nullopt);
  int exit = 0;
  {
    const cli::Output output(both, both);
    cmd::Session session{.Options = {}, .Output = output, .Clock = clock, .Environment = environment};
    exit = cmd::Execute({"--api-key", plainKey.Text, "--base-url", baseURL, "video", "generate", "--prompt", "p",
                         "--poll-interval", "1"},
                        session);
  }
  EXPECT_EQ(exit, 0) << both.Text();
  EXPECT_EQ(both.Text(),
            "Task submitted: task-1\nStatus: completed\nProgress: 100%\n" + service.BaseURL() + "/files/video-1.mp4\n");
}

// The key is hidden from wherever it comes, here the environment, once it
// has 8 bytes: a shorter one could match ordinary words.
TEST_F(Guarantees, AKeyFromTheEnvironmentIsHiddenFromEightBytesOn) {
  for (const auto& [key, shown] : {std::pair<std::string, std::string>{"12345678", "***"}, {"1234567", "1234567"}}) {
    service_.Script("GET", "/oxlenapi", {fake::Reply::JSON(400, nlohmann::json{{"message", "bad " + key}}.dump())});
    const inprocess::Ran ran = run({"--base-url", service_.BaseURL(), "video", "status", "t1"}, key);
    EXPECT_EQ(ran.Exit, 2);
    EXPECT_NE(ran.Err.find(R"("message":"Oxlen API HTTP 400: bad )" + shown + "\""), std::string::npos) << ran.Err;
  }
}

// A connection that fails names the URL with its password hidden.
TEST_F(Guarantees, ANetworkErrorShowsNoPassword) {
  const inprocess::Ran ran = run(
      {"--api-key", plainKey.Text, "--base-url", "http://user:" + password + "@127.0.0.1:1", "video", "status", "t1"});
  EXPECT_EQ(ran.Exit, 4);
  EXPECT_NE(ran.Err.find("http://user:***@127.0.0.1:1/oxlenapi"), std::string::npos) << ran.Err;
  expectGuarantees(ran);
}

}  // namespace
