// What the built program guarantees as a process, whatever it is started in:
// a closed output pipe is an ordinary error, closed standard descriptors take
// no file's place and a result cannot be lost in them unnoticed, memory that
// runs out still ends in an envelope, a refused or unreachable proxy is named
// as the proxy, and a base URL that cannot be sent is the program's own
// error, with nothing sent.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "e2e/against_fake.h"
#include "fake/service.h"
#include "support/run_binary.h"

namespace {

using e2e::Against;

nlohmann::json errorOf(const std::string& envelopeLine) { return nlohmann::json::parse(envelopeLine)["error"]; }

// The program writes its result into a pipe whose reader has gone: no death
// by signal, but the failure of a result (exit 1, the envelope); output owed
// to no one still ends well.
TEST(ProcessGuarantees, AClosedOutputPipeIsAnOrdinaryError) {
  if (support::UnderRunner()) GTEST_SKIP() << "Windows has no SIGPIPE";
  support::TempDir dir;
  struct Case {
    std::vector<std::string> Args;
    int Exit;
  };
  const std::vector<Case> cases = {
      {{"schema", "image.generate"}, 1},
      {{"completion", "bash"}, 1},
      {{"--help"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Args[0]);
    // Standard output is a pipe whose only reader is gone before the program
    // starts: a FIFO of the test's own, opened for reading and writing, then
    // for writing, and the first closed.
    const std::string pipe = dir.Path() + "/pipe";
    std::filesystem::remove(pipe);
    std::string script = "mkfifo \"" + pipe + "\" && exec 3<>\"" + pipe + "\" 4>\"" + pipe + "\" 3<&- && \"$0\"";
    for (std::size_t i = 0; i < c.Args.size(); ++i) script += " \"$" + std::to_string(i + 1) + "\"";
    script += " >&4 2>\"" + dir.Path() + "/err\"; echo $? >\"" + dir.Path() + "/status\"";
    std::vector<std::string> args = {"-c", script, OXLEN_BINARY};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    support::RunOptions options;
    options.Program = "sh";
    ASSERT_EQ(support::Run(args, options).Exit, 0);
    EXPECT_EQ(support::ReadFile(dir.Path() + "/status"), std::to_string(c.Exit) + "\n");
    const std::string err = support::ReadFile(dir.Path() + "/err");
    if (c.Exit == 0) {
      EXPECT_EQ(err, "");
      continue;
    }
    const nlohmann::json error = errorOf(err);
    EXPECT_EQ(error["type"], "internal");
    EXPECT_EQ(error["message"], "write standard output: broken pipe");
  }
}

// Started with standard input, output and error closed, the program opens
// them on the null device first: the config file it saves cannot become its
// standard error, and the confirmation line cannot land in it.
TEST(ProcessGuarantees, ClosedStandardDescriptorsTakeNoFilesPlace) {
  if (support::UnderRunner()) GTEST_SKIP() << "the shell's closing of descriptors is a POSIX one";
  support::TempDir dir;
  support::RunOptions options;
  options.Program = "sh";
  options.Env = {{"OXLEN_CONFIG_DIR", dir.Path()}};
  const support::RunResult r = support::Run(
      {"-c", "exec 0<&- 1>&- 2>&-; \"$0\" key set sk-12345678; echo $? >\"$1/status\"", OXLEN_BINARY, dir.Path()},
      options);
  ASSERT_EQ(r.Exit, 0);
  EXPECT_EQ(support::ReadFile(dir.Path() + "/status"), "0\n");
  EXPECT_EQ(support::ReadFile(dir.Path() + "/config.yml"), "api_key: \"sk-12345678\"\n");
}

// Started with standard output closed, the program still opens it on the
// null device, but a result written there fails like a write to a closed
// descriptor; what is owed to no one still ends well.
TEST(ProcessGuarantees, AResultForAClosedStandardOutputIsAWriteError) {
  if (support::UnderRunner()) GTEST_SKIP() << "the shell's closing of descriptors is a POSIX one";
  support::TempDir dir;
  struct Case {
    std::vector<std::string> Args;
    int Exit;
  };
  const std::vector<Case> cases = {
      {{"schema", "image.generate"}, 1},
      {{"key", "status"}, 1},
      {{"--dry-run", "--base-url", "http://api.test", "image", "generate", "--prompt", "p"}, 1},
      {{"completion", "bash"}, 1},
      {{"--help"}, 0},
      {{"--version"}, 0},
      {{"__complete", "vi"}, 0},
      // Its confirmation goes to standard error.
      {{"key", "set", "sk-12345678"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Args[0]);
    std::string script = "exec 1>&-; \"$0\"";
    for (std::size_t i = 0; i < c.Args.size(); ++i) script += " \"$" + std::to_string(i + 1) + "\"";
    script += " 2>\"" + dir.Path() + "/err\"; echo $? >\"" + dir.Path() + "/status\"";
    std::vector<std::string> args = {"-c", script, OXLEN_BINARY};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    support::RunOptions options;
    options.Program = "sh";
    options.Env = {{"OXLEN_CONFIG_DIR", dir.Path() + "/config"}};
    ASSERT_EQ(support::Run(args, options).Exit, 0);
    EXPECT_EQ(support::ReadFile(dir.Path() + "/status"), std::to_string(c.Exit) + "\n");
    if (c.Exit == 0) continue;
    EXPECT_EQ(
        support::ReadFile(dir.Path() + "/err"),
        R"({"ok":false,"error":{"type":"internal","subtype":"unknown","message":"write standard output: bad file descriptor"}})"
        "\n");
  }
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool addressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool addressSanitizer = true;
#else
constexpr bool addressSanitizer = false;
#endif
#else
constexpr bool addressSanitizer = false;
#endif

// A large error body under a limit on the process's memory: where the body
// cannot be held, or its envelope cannot be made, the fixed out-of-memory
// envelope stands in for it; the program never dies of it.
TEST(ProcessGuarantees, MemoryThatRunsOutEndsInTheOutOfMemoryEnvelope) {
  if (support::UnderRunner()) GTEST_SKIP() << "a limit of the shell's does not reach the program under Wine";
  if (addressSanitizer) GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit here allows";
  fake::Service service;
  fake::Reply plainText;
  plainText.Status = 400;
  plainText.Headers = {{"Content-Type", "text/plain"}};
  plainText.Body = std::string(30'000'000, 'e');
  service.Script("POST", "/v1/images/generations", {plainText});
  const std::string outOfMemory =
      R"({"ok":false,"error":{"type":"internal","subtype":"unknown","message":"out of memory"}})"
      "\n";
  // KiB of address space: too little to hold the body; then little enough that
  // the envelope, the body's copy, once could not be made.
  for (const std::string limit : {"50000", "90000"}) {
    SCOPED_TRACE(limit);
    support::RunOptions options;
    options.Program = "sh";
    const support::RunResult r =
        support::Run({"-c", "ulimit -v " + limit + " && exec \"$0\" \"$@\"", OXLEN_BINARY, "--base-url",
                      service.BaseURL(), "--api-key", "sk-test-1234", "image", "generate", "--prompt", "p"},
                     options);
    EXPECT_EQ(r.Out, "");
    if (limit == "50000" || r.Exit == 1) {
      EXPECT_EQ(r.Exit, 1);
      EXPECT_EQ(r.Err, outOfMemory);
      continue;
    }
    EXPECT_EQ(r.Exit, 2);
    const nlohmann::json error = errorOf(r.Err);
    EXPECT_EQ(error["subtype"], "bad_request");
    EXPECT_EQ(error["message"], "Oxlen API HTTP 400: " + plainText.Body);
  }
}

TEST(ProcessGuarantees, AProxyThatIsDownIsNamedAsTheProxy) {
  fake::Service service;
  // The service is up on "localhost"; the proxy in front of it is not.
  const std::string base = "http://localhost:" + std::to_string(service.Port());
  support::RunOptions options;
  options.Env = {{"http_proxy", "http://127.0.0.1:1"}};
  const support::RunResult r = support::Run({"--base-url", base, "--api-key", "k", "video", "status", "t1"}, options);
  EXPECT_EQ(r.Exit, 4);
  const nlohmann::json error = errorOf(r.Err);
  EXPECT_EQ(error["type"], "network");
  const std::string message = error["message"];
  EXPECT_NE(message.find("connect to proxy 127.0.0.1 port 1: "), std::string::npos) << message;
  EXPECT_TRUE(service.Requests().empty());
}

// A blank in the base URL is no network failure: the request cannot be built.
TEST(ProcessGuarantees, ABaseURLThatCannotBeSentIsTheProgramsOwnError) {
  fake::Service service;
  const std::string base = service.BaseURL() + "/a b";
  const support::RunResult r = support::Run({"--base-url", base, "--api-key", "k", "video", "status", "t1"});
  EXPECT_EQ(r.Exit, 1);
  const nlohmann::json error = errorOf(r.Err);
  EXPECT_EQ(error["type"], "internal");
  EXPECT_EQ(error["message"],
            "parse \"" + base + "/oxlenapi?model_name=oxlen-video-v2.0&video_id=t1\": invalid character \" \" in URL");
  EXPECT_TRUE(service.Requests().empty());

  // The dry run shows the URL as given.
  const support::RunResult dry = support::Run({"--dry-run", "--base-url", base, "image", "generate", "--prompt", "p"});
  EXPECT_EQ(dry.Exit, 0);
  EXPECT_EQ(nlohmann::json::parse(dry.Out)["request"]["url"], base + "/v1/images/generations");
}

}  // namespace
