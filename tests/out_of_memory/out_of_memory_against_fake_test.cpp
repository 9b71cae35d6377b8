// Memory that runs out anywhere in a run, also while another failure is
// reported: every allocation of the run fails in turn, once or from then on,
// and each time the run ends either as it would have, or with the fixed
// out-of-memory envelope (exit 1) as the one envelope on standard error.
// Standard error's memory is reserved beforehand, so the envelope arrives
// only if writing it needs no allocation at all.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "cli/output.h"
#include "clierrors/clierrors.h"
#include "cmd/root.h"
#include "fake/service.h"
#include "support/fixed_environment.h"
#include "support/run_binary.h"
#include "support/scoped_env.h"

namespace {

// The allocations of the thread that runs the program, counted down to the
// one that fails; -1: none fails. Other threads (the fake service's) are
// left alone.
thread_local long long allocationsBeforeFailure = -1;
thread_local bool failuresStick = false;
thread_local bool counting = false;
thread_local long long allocationsCounted = 0;
thread_local bool failed = false;

void* allocate(std::size_t size) {
  if (allocationsBeforeFailure == 0) {
    if (!failuresStick) allocationsBeforeFailure = -1;
    failed = true;
    throw std::bad_alloc();
  }
  if (allocationsBeforeFailure > 0) --allocationsBeforeFailure;
  if (counting) ++allocationsCounted;
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}

}  // namespace

// Every form of the allocator, so that each allocation and its release meet
// in the same pair (malloc and free).
void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& nothrow) noexcept { return operator new(size, nothrow); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }

namespace {

struct Ran {
  int Exit;
  std::string Out;
  std::string Err;
  bool Failed;  // an allocation did fail
  long long Allocations;
};

// Runs args in environment with the allocation numbered failAt failing
// (counting from 0; -1: none), and with every one after it too when sticky.
Ran runFailing(const std::vector<std::string>& args, const platform::Environment& environment, long long failAt,
               bool sticky) {
  cli::MemoryStream out;
  cli::MemoryStream err;
  out.Reserve(1 << 16);
  err.Reserve(1 << 16);
  int exit;
  {
    const cli::Output output(out, err);
    cmd::Session session{.Options = {}, .Output = output, .Clock = platform::SteadyClock(), .Environment = environment};
    failed = false;
    allocationsCounted = 0;
    allocationsBeforeFailure = failAt;
    failuresStick = sticky;
    counting = true;
    exit = cmd::Execute(args, session);
    counting = false;
    allocationsBeforeFailure = -1;
  }
  return {exit, out.Text(), err.Text(), failed, allocationsCounted};
}

int envelopesIn(const std::string& err) {
  int count = 0;
  for (std::size_t at = err.find(R"({"ok":false)"); at != std::string::npos; at = err.find(R"({"ok":false)", at + 1)) {
    ++count;
  }
  return count;
}

struct Path {
  std::string Name;
  std::vector<std::string> Args;
};

class OutOfMemory : public ::testing::Test {
 protected:
  ScopedEnv noProxy_{"no_proxy", "*"};
  fake::Service service_;
  // A config directory of the test's own: key set and clear write there.
  support::TempDir config_;
  const support::FixedEnvironment environment_{{"OXLEN_CONFIG_DIR", config_.Path()}};
};

TEST_F(OutOfMemory, EveryAllocationThatFailsEndsInTheRunsOutcomeOrTheFixedEnvelope) {
  fake::Reply plainText;
  plainText.Status = 400;
  plainText.Body = std::string(4096, 'e');
  service_.Script("POST", "/v1/images/generations", {plainText});
  // Tasks not found by the query, then found by the path.
  service_.Script("GET", "/oxlenapi", {fake::Reply::JSON(404, R"({"error":"no such video id"})")});
  service_.Script("GET", "/v1/videos/t1",
                  {fake::Reply::JSON(200, R"({"id":"t1","status":"completed","progress":100,"url":"https://cdn/v"})")});
  service_.Script("GET", "/v1/videos/t2",
                  {fake::Reply::JSON(200, R"({"id":"t2","status":"failed","error":{"message":"it broke"}})")});
  const std::vector<std::string> common = {"--api-key", "sk-test-1234567890", "--base-url", service_.BaseURL()};
  const std::vector<Path> paths = {
      {"a parse error", {"video", "generate", "--width", "wide"}},
      {"key status", {"key", "status"}},
      // The store's own failures are file errors; memory that runs out is not.
      {"key set", {"key", "set", "sk-saved-1234567890"}},
      {"key clear", {"key", "clear"}},
      {"a dry run", {"--dry-run", "image", "generate", "--prompt", "p"}},
      {"a status with its URL", {"video", "status", "t1"}},
      {"a failed task", {"video", "status", "t2"}},
      {"doctor", {"doctor"}},
      {"a 400 with a plain text body", {"image", "generate", "--prompt", "p"}},
  };
  const std::string outOfMemory(clierrors::OutOfMemoryEnvelope);
  for (const Path& path : paths) {
    std::vector<std::string> args = common;
    args.insert(args.end(), path.Args.begin(), path.Args.end());
    runFailing(args, environment_, -1, false);  // what is made once a process, made before the count
    const Ran unfailed = runFailing(args, environment_, -1, false);
    ASSERT_GT(unfailed.Allocations, 0);
    for (const bool sticky : {false, true}) {
      for (long long failAt = 0; failAt < unfailed.Allocations; ++failAt) {
        SCOPED_TRACE(path.Name + ", allocation " + std::to_string(failAt) + (sticky ? " and on" : " alone"));
        const Ran ran = runFailing(args, environment_, failAt, sticky);
        // A run that took another turn may make fewer allocations; a failure
        // the run could take in its stride (none yet) leaves it as it was.
        const bool asUnfailed = ran.Exit == unfailed.Exit && ran.Out == unfailed.Out && ran.Err == unfailed.Err;
        if (!ran.Failed || (!sticky && asUnfailed)) {
          ASSERT_TRUE(asUnfailed) << ran.Err;
          continue;
        }
        ASSERT_EQ(ran.Exit, clierrors::ExitInternal) << ran.Err;
        ASSERT_TRUE(ran.Err.ends_with(outOfMemory)) << ran.Err;
        ASSERT_EQ(envelopesIn(ran.Err), 1) << ran.Err;
      }
    }
  }
}

}  // namespace
