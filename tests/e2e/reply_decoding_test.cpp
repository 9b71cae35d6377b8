// Replies the program must survive whatever their shape: run with the 1 MiB
// main-thread stack that some systems give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/against_fake.h"
#include "fake/service.h"
#include "platform/environment.h"
#include "support/run_binary.h"

namespace {

constexpr const char* statusPath = "/oxlenapi";

// The program under test as every end-to-end test runs it. Only a program run
// natively gets the small stack, from the shell's limit: under Wine the Windows
// program has the main stack its executable reserves, and an emulator gives
// its program a stack of its own size whatever the limit.
support::RunResult withSmallStack(const fake::Service& service, std::vector<std::string> args) {
  args = e2e::Against(service, std::move(args));
  if (!platform::GetEnv("OXLEN_TEST_RUNNER").empty()) return support::Run(args);
  std::string program = platform::GetEnv("OXLEN_TEST_BINARY");
  if (program.empty()) program = OXLEN_BINARY;
  args.insert(args.begin(), {"-c", "ulimit -s 1024 && exec \"$0\" \"$@\"", program});
  support::RunOptions options;
  options.Program = "/bin/sh";
  return support::Run(args, options);
}

std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(ReplyDecoding, DeepNestingNeitherCrashesNorIsRefused) {
  constexpr std::size_t depth = 1000000;
  struct Case {
    std::string Name;
    fake::Reply Reply;
    int Exit;
    std::string Out;
    std::string ErrStart;
    std::string ErrHolds;
  };
  const std::vector<Case> cases = {
      {"unknown member of a success reply",
       fake::Reply::JSON(200, R"({"status":"completed","url":"https://cdn/v.mp4","extra":)" + nested(depth) + "}"), 0,
       "https://cdn/v.mp4\n", "Status: completed\n", "Progress: 0%\n"},
      {"error of a failed task",
       fake::Reply::JSON(200, R"({"task_id":"t","status":"failed","error":)" + nested(depth) + "}"), 5, "",
       "Status: failed\nProgress: 0%\n{\"ok\":false,\"error\":{\"type\":\"api\",\"subtype\":\"task_failed\","
       "\"message\":\"video task t failed: [[[",
       "]]]\"}}\n"},
      {"error reply", fake::Reply::JSON(400, R"({"detail":)" + nested(depth) + R"(,"message":"deep"})"), 2, "",
       R"({"ok":false,"error":{"type":"validation","subtype":"bad_request",)", R"("Oxlen API HTTP 400: deep")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    fake::Service service;
    service.Script("GET", statusPath, {c.Reply});
    const support::RunResult result = withSmallStack(service, {"video", "status", "t"});
    EXPECT_EQ(result.Exit, c.Exit);
    EXPECT_EQ(result.Out, c.Out);
    EXPECT_EQ(result.Err.substr(0, c.ErrStart.size()), c.ErrStart);
    EXPECT_NE(result.Err.find(c.ErrHolds), std::string::npos);
  }
}

}  // namespace
