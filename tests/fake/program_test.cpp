// The oxlen-fake program as scripts use it: start, read the ready file, talk, stop by signal.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "raw_client.h"
#include "support/run_binary.h"

// Passed to posix_spawn so that the child inherits this process's environment.
extern char** environ;

namespace fake {
namespace {

#ifdef OXLEN_FAKE_BINARY

// The running program; killed and reaped on destruction if a test ends early.
class FakeProcess {
 public:
  // Failure is not thrown: pid_ stays -1, so callers must check started() before using the
  // process.
  explicit FakeProcess(std::vector<std::string> args) {
    args.insert(args.begin(), OXLEN_FAKE_BINARY);
    std::vector<char*> argv;
    // The pointers refer to the strings in args, so args must not change until the spawn below has
    // returned.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    int out[2];
    // Close-on-exec keeps the child from inheriting both pipe ends. The copy that dup2 makes as
    // its stdout does not carry the flag and stays open.
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // A failed spawn may leave pid_ unspecified, so it is reset to keep the destructor from
    // signalling some other process.
    if (posix_spawn(&pid_, OXLEN_FAKE_BINARY, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // With the parent's write end closed, the child holds the last one, so firstLine sees end of
    // file when the child exits instead of blocking forever.
    stdout_ = out[0];
  }
  ~FakeProcess() {
    // The guard matters because kill with -1 would signal every process it may reach.
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (stdout_ >= 0) ::close(stdout_);
  }
  bool started() const { return pid_ > 0; }
  // The first line the program printed (blocks until it is printed or the program ends).
  std::string firstLine() {
    std::string line;
    char c;
    while (::read(stdout_, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }
  // Sends signal and returns the exit status (or -1 if it did not exit normally).
  int stop(int signal) {
    ::kill(pid_, signal);
    int status = 0;
    waitpid(pid_, &status, 0);
    // Once reaped, the pid can be reused by the system, so the destructor must not signal it
    // again.
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int stdout_ = -1;
};

// Polls up to 1000 times with 10 ms pauses, roughly ten seconds. A file that exists but is still
// empty counts as not ready, and running out of tries returns an empty string.
std::string waitForFile(const std::string& path) {
  for (int i = 0; i < 1000; ++i) {
    std::ifstream in(path);
    std::string line;
    if (in && std::getline(in, line) && !line.empty()) return line;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return "";
}

TEST(ProgramTest, ServesTheSimulationUntilSignalled) {
  for (const int signal : {SIGTERM, SIGINT}) {
    support::TempDir dir;
    const std::string ready = dir.Path() + "/ready";
    FakeProcess fake({"--ready-file", ready, "--progress-step", "50"});
    ASSERT_TRUE(fake.started());
    const std::string baseURL = waitForFile(ready);
    ASSERT_TRUE(baseURL.starts_with("http://127.0.0.1:")) << baseURL;
    EXPECT_EQ(fake.firstLine(), baseURL);

    RawClient client(std::stoi(baseURL.substr(baseURL.rfind(':') + 1)));
    client.Send(PostRequest("/v1/videos", "{}"));
    ASSERT_EQ(client.Receive()->Status, 200);
    client.Send(GetRequest("/v1/videos/task-1"));
    const std::optional<RawClient::Response> status = client.Receive();
    ASSERT_TRUE(status);
    EXPECT_NE(status->Body.find(R"("progress":50)"), std::string::npos) << status->Body;

    EXPECT_EQ(fake.stop(signal), 0);
  }
}

// The certificate written is the one served, for the names asked for.
TEST(ProgramTest, WritesTheCertificateForTls) {
  struct Case {
    std::vector<std::string> Names;  // options
    std::string Host;                // the name a client verifies
  };
  const Case cases[] = {{{}, "127.0.0.1"}, {{"--tls-names", "DNS:oxlen-fake.test"}, "oxlen-fake.test"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Host);
    support::TempDir dir;
    const std::string ready = dir.Path() + "/ready";
    const std::string cert = dir.Path() + "/cert.pem";
    std::vector<std::string> args = {"--tls", "--cert-file", cert, "--ready-file", ready};
    args.insert(args.end(), c.Names.begin(), c.Names.end());
    FakeProcess fake(args);
    ASSERT_TRUE(fake.started());
    const std::string baseURL = waitForFile(ready);
    ASSERT_TRUE(baseURL.starts_with("https://127.0.0.1:")) << baseURL;

    RawClient client(std::stoi(baseURL.substr(baseURL.rfind(':') + 1)), support::ReadFile(cert), c.Host);
    client.Send(GetRequest("/"));
    const std::optional<RawClient::Response> reply = client.Receive();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->Status, 200);
    EXPECT_EQ(fake.stop(SIGTERM), 0);
  }
}

TEST(ProgramTest, RejectsBadOptions) {
  for (const auto& args : std::vector<std::vector<std::string>>{{"--port", "70000"},
                                                                {"--progress-step", "0"},
                                                                {"--cert-file", "x"},
                                                                {"--tls-names", "DNS:x"},
                                                                {"--bogus"},
                                                                {"--port"}}) {
    support::RunOptions options;
    options.Program = OXLEN_FAKE_BINARY;
    const support::RunResult result = support::Run(args, options);
    EXPECT_EQ(result.Exit, 2) << args.front();
    EXPECT_NE(result.Err.find("usage: oxlen-fake"), std::string::npos) << result.Err;
  }
}

#endif

}  // namespace
}  // namespace fake
