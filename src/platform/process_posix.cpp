#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>

#include "platform/descriptor_posix.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/process.h"

extern "C" char** environ;

namespace platform {

namespace {

struct Pipe {
  Descriptor Read;
  Descriptor Write;
};

Pipe makePipe() {
  int fds[2];
#if defined(__linux__)
  // Setting close-on-exec at creation leaves no gap in which another thread's fork and exec could
  // inherit an end. A stray copy of a write end would keep its reader from ever seeing the end of
  // the stream.
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    throw SystemError(errno, "pipe");
  }
#else
  if (::pipe(fds) != 0) {
    throw SystemError(errno, "pipe");
  }
  ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  ::fcntl(fds[1], F_SETFD, FD_CLOEXEC);
#endif
  return Pipe{Descriptor(fds[0]), Descriptor(fds[1])};
}

Descriptor openNullDevice() {
  int fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    throw SystemError(errno, "open /dev/null");
  }
  return Descriptor(fd);
}

// The child's ends are moved to 3 or above so that placing them on 0, 1 and 2
// in the child can never overwrite one another.
Descriptor aboveStandardStreams(Descriptor fd) {
  // A number of 2 or below turns up when this process runs with a standard stream closed. If the
  // child's output end were 0, placing the input on 0 would destroy it before it reached 1. A
  // descriptor that is not open passes through unchanged.
  if (!fd.Open() || fd.Get() > 2) {
    return fd;
  }
  int moved = ::fcntl(fd.Get(), F_DUPFD_CLOEXEC, 3);
  if (moved < 0) {
    throw SystemError(errno, "fcntl");
  }
  return Descriptor(moved);
}

// Owns a started child: whatever way the caller leaves, the child is waited
// for, and killed first if its result is no longer wanted.
class ChildProcess {
 public:
  explicit ChildProcess(pid_t pid) : pid_(pid) {}
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      (void)wait();
    }
  }

  // The raw wait status once the child has ended; nullopt while it runs.
  std::optional<int> tryWait() {
    if (ended_) return ended_;
    int status = 0;
    pid_t done;
    do {
      done = ::waitpid(pid_, &status, WNOHANG);
    } while (done < 0 && errno == EINTR);
    if (done == 0) {
      return std::nullopt;
    }
    return reaped(status);
  }

  // The raw wait status.
  int wait() {
    if (ended_) return *ended_;
    int status = 0;
    pid_t done;
    do {
      done = ::waitpid(pid_, &status, 0);
    } while (done < 0 && errno == EINTR);
    return *reaped(status);
  }

 private:
  // Asked again, the answer is the one already had: a wait for pid -1 would
  // reap any child of this process.
  const std::optional<int>& reaped(int status) {
    pid_ = -1;
    ended_ = status;
    return ended_;
  }

  pid_t pid_;
  std::optional<int> ended_;
};

// While input is written to the child, SIGPIPE is blocked on this thread so
// that a child which stops reading ends the writing with EPIPE instead of
// ending this process; a SIGPIPE raised meanwhile is taken off again.
class SigpipeBlock {
 public:
  SigpipeBlock() {
    sigset_t block;
    sigemptyset(&block);
    sigaddset(&block, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &block, &previous_);
    sigset_t pending;
    sigpending(&pending);
    // A SIGPIPE that was pending before this object existed is not ours to consume, so the
    // destructor leaves it pending.
    alreadyPending_ = sigismember(&pending, SIGPIPE) == 1;
  }
  SigpipeBlock(const SigpipeBlock&) = delete;
  SigpipeBlock& operator=(const SigpipeBlock&) = delete;
  ~SigpipeBlock() {
    sigset_t pending;
    sigpending(&pending);
    // sigwait would block if nothing were pending, hence the check. The signal has to be taken
    // before the old mask returns, or unblocking would deliver it.
    if (!alreadyPending_ && sigismember(&pending, SIGPIPE) == 1) {
      sigset_t only;
      sigemptyset(&only);
      sigaddset(&only, SIGPIPE);
      int taken = 0;
      sigwait(&only, &taken);
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }

 private:
  sigset_t previous_{};
  bool alreadyPending_ = false;
};

// Sent by the child through a close-on-exec pipe when it cannot run the program.
struct StartFailure {
  int Stage;  // 1: changing directory, 2: executing the program
  int Error;
};

bool isExecutableFile(const std::string& path) {
  struct stat info{};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0;
}

// Carries the error code callers compare against, but replaces the system's generic message with
// one that names the program.
class ProgramNotFound : public std::system_error {
 public:
  explicit ProgramNotFound(const std::string& program)
      : std::system_error(std::make_error_code(std::errc::no_such_file_or_directory)),
        text_(program + ": executable file not found in PATH") {}
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  std::string text_;
};

std::vector<std::string> childEnvironment(const ProcessLaunch& launch) {
  std::vector<std::string> entries;
  if (launch.Environment) {
    entries = *launch.Environment;
  } else {
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
      entries.emplace_back(*entry);
    }
  }
  for (const auto& [name, value] : launch.EnvChanges) {
    // The "=" keeps a change to LANG from touching LANGUAGE=en. Every entry of that name is
    // removed before the new one is appended, so duplicates in the base environment collapse into
    // one.
    std::string prefix = name + "=";
    std::erase_if(entries, [&](const std::string& entry) { return entry.starts_with(prefix); });
    if (value) {
      entries.push_back(prefix + *value);
    }
  }
  return entries;
}

// The pointers lead into the strings themselves, so texts must outlive them and must not be
// changed afterwards. The closing null is how execve finds the end of the list.
std::vector<char*> pointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (std::string& text : texts) {
    pointers.push_back(text.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

// Only async-signal-safe calls from here on: the child is a copy of a process
// that may have other threads.
[[noreturn]] void runChild(int stdinFd, int stdoutFd, int stderrFd, int reportFd, const char* directory,
                           const char* path, char* const* argv, char* const* envp) {
  auto fail = [reportFd](int stage) {
    StartFailure failure{stage, errno};
    // Nothing is left to do when even the report cannot be written.
    [[maybe_unused]] const ssize_t reported = ::write(reportFd, &failure, sizeof failure);
    ::_exit(127);
  };
  if ((stdinFd >= 0 && ::dup2(stdinFd, 0) < 0) || (stdoutFd >= 0 && ::dup2(stdoutFd, 1) < 0) ||
      (stderrFd >= 0 && ::dup2(stderrFd, 2) < 0)) {
    fail(2);
  }
  // An ignored SIGPIPE would survive exec; the program expects the default.
  struct sigaction defaultAction{};
  defaultAction.sa_handler = SIG_DFL;
  sigemptyset(&defaultAction.sa_mask);
  ::sigaction(SIGPIPE, &defaultAction, nullptr);
  if (directory != nullptr && ::chdir(directory) != 0) {
    fail(1);
  }
  ::execve(path, argv, envp);
  fail(2);
  ::_exit(127);
}

// A wait of block for poll(), in whole milliseconds rounded up.
int pollTimeout(Clock::Duration block) {
  const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(block).count();
  return static_cast<int>(std::clamp<decltype(milliseconds)>(milliseconds, 0, std::numeric_limits<int>::max()));
}

// Moves data between this process and the child until its output streams
// reach their end and all input is written (or refused by the child). With a
// limit, waits go by its clock and end with ProcessTimedOut once it passes.
void exchange(const std::string& program, Descriptor& input, std::string_view data, Descriptor& output,
              std::string& outputText, Descriptor& errors, std::string& errorText, const Deadline* limit) {
  std::optional<SigpipeBlock> sigpipeBlock;
  if (input.Open()) {
    sigpipeBlock.emplace();
    ::fcntl(input.Get(), F_SETFL, ::fcntl(input.Get(), F_GETFL) | O_NONBLOCK);
  }
  char buffer[65536];
  auto readInto = [&](Descriptor& from, std::string& into) {
    ssize_t got = ::read(from.Get(), buffer, sizeof buffer);
    if (got > 0) {
      into.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0) {
      from.Reset();
    } else if (errno != EINTR && errno != EAGAIN) {
      throw SystemError(errno, "read from " + program);
    }
  };

  while (input.Open() || output.Open() || errors.Open()) {
    if (limit != nullptr && limit->Expired()) {
      throw ProcessTimedOut(program);
    }
    pollfd watched[3];
    nfds_t count = 0;
    Descriptor* owners[3];
    if (input.Open()) {
      watched[count] = pollfd{input.Get(), POLLOUT, 0};
      owners[count++] = &input;
    }
    if (output.Open()) {
      watched[count] = pollfd{output.Get(), POLLIN, 0};
      owners[count++] = &output;
    }
    if (errors.Open()) {
      watched[count] = pollfd{errors.Get(), POLLIN, 0};
      owners[count++] = &errors;
    }
    int ready = 0;
    if (limit == nullptr) {
      ready = ::poll(watched, count, -1);
    } else {
      // A step of the limit's clock, cut short by the child's output.
      limit->WaitForReady(ProcessPollStep, [&](Clock::Duration block) {
        ready = ::poll(watched, count, pollTimeout(block));
        return ready != 0;
      });
    }
    if (ready < 0) {
      if (errno == EINTR) {
        continue;
      }
      throw SystemError(errno, "poll");
    }
    if (ready == 0) {
      continue;
    }
    for (nfds_t i = 0; i < count; ++i) {
      if (watched[i].revents == 0) {
        continue;
      }
      if (owners[i] == &input) {
        ssize_t written = ::write(input.Get(), data.data(), data.size());
        if (written >= 0) {
          data.remove_prefix(static_cast<std::size_t>(written));
          if (data.empty()) {
            input.Reset();
          }
        } else if (errno == EPIPE) {
          input.Reset();  // the child will read no more; its exit status tells the rest
        } else if (errno != EINTR && errno != EAGAIN) {
          throw SystemError(errno, "write to " + program);
        }
      } else if (owners[i] == &output) {
        readInto(output, outputText);
      } else {
        readInto(errors, errorText);
      }
    }
  }
}

// The child's raw wait status, looked for in steps of the limit's clock.
// No descriptor tells of a child's end: within a step it is looked for
// every millisecond of real time.
int waitWithin(ChildProcess& child, const Deadline& limit, const std::string& program) {
  std::optional<int> status = child.tryWait();
  while (!status) {
    if (limit.Expired()) {
      throw ProcessTimedOut(program);  // the child is killed and reaped as it goes
    }
    limit.WaitForReady(ProcessPollStep, [&](Clock::Duration block) {
      if ((status = child.tryWait())) return true;
      if (block > Clock::Duration::zero()) {
        std::this_thread::sleep_for(std::min<Clock::Duration>(block, std::chrono::milliseconds(1)));
      }
      return false;
    });
  }
  return *status;
}

}  // namespace

std::string FindProgram(const std::string& program) {
  if (program.find('/') != std::string::npos) {
    return program;
  }
  if (!program.empty()) {
    std::string searchPath = GetEnv("PATH");
    std::size_t position = 0;
    // "/usr/bin:/bin" has 13 characters: the first round ends at the colon at 8, the second starts
    // at 9 and ends at 13, and position 14 stops the loop.
    while (position <= searchPath.size()) {
      std::size_t colon = searchPath.find(':', position);
      std::size_t end = colon == std::string::npos ? searchPath.size() : colon;
      std::string directory = searchPath.substr(position, end - position);
      position = end + 1;
      if (!directory.starts_with('/')) {
        continue;
      }
      std::string candidate = directory + "/" + program;
      if (isExecutableFile(candidate)) {
        return candidate;
      }
    }
  }
  throw ProgramNotFound(program);
}

ProcessResult RunProcess(const ProcessLaunch& launch) {
  std::string path = FindProgram(launch.Program);

  std::vector<std::string> argumentTexts;
  argumentTexts.reserve(launch.Args.size() + 1);
  argumentTexts.push_back(launch.Program);
  argumentTexts.insert(argumentTexts.end(), launch.Args.begin(), launch.Args.end());
  std::vector<char*> argv = pointersTo(argumentTexts);
  std::vector<std::string> environmentTexts = childEnvironment(launch);
  std::vector<char*> envp = pointersTo(environmentTexts);

  Descriptor childInput;
  Descriptor childOutput;
  Descriptor childErrors;
  Descriptor input;   // our end of the child's standard input
  Descriptor output;  // our end of the child's standard output
  Descriptor errors;  // our end of the child's standard error
  if (launch.Stdin.empty()) {
    childInput = openNullDevice();
  } else {
    Pipe pipe = makePipe();
    childInput = std::move(pipe.Read);
    input = std::move(pipe.Write);
  }
  auto prepareOutput = [](ChildOutput mode, Descriptor& childEnd, Descriptor& ourEnd) {
    if (mode == ChildOutput::Discard) {
      childEnd = openNullDevice();
    } else if (mode == ChildOutput::Capture) {
      Pipe pipe = makePipe();
      childEnd = std::move(pipe.Write);
      ourEnd = std::move(pipe.Read);
    }
  };
  prepareOutput(launch.Stdout, childOutput, output);
  prepareOutput(launch.Stderr, childErrors, errors);
  childInput = aboveStandardStreams(std::move(childInput));
  childOutput = aboveStandardStreams(std::move(childOutput));
  childErrors = aboveStandardStreams(std::move(childErrors));
  Pipe report = makePipe();
  const char* directory = launch.WorkingDirectory.empty() ? nullptr : launch.WorkingDirectory.c_str();

  pid_t pid = ::fork();
  if (pid < 0) {
    throw SystemError(errno, "start " + path);
  }
  if (pid == 0) {
    runChild(childInput.Get(), childOutput.Get(), childErrors.Get(), report.Write.Get(), directory, path.c_str(),
             argv.data(), envp.data());
  }
  ChildProcess child(pid);
  childInput.Reset();
  childOutput.Reset();
  childErrors.Reset();
  report.Write.Reset();

  StartFailure failure{};
  ssize_t got;
  do {
    got = ::read(report.Read.Get(), &failure, sizeof failure);
  } while (got < 0 && errno == EINTR);
  if (got == static_cast<ssize_t>(sizeof failure)) {
    (void)child.wait();
    if (failure.Stage == 1) {
      throw SystemError(failure.Error, "chdir " + launch.WorkingDirectory);
    }
    throw SystemError(failure.Error, "start " + path);
  }

  ProcessResult result;
  int status = 0;
  try {
    exchange(launch.Program, input, launch.Stdin, output, result.Stdout, errors, result.Stderr, launch.Limit);
    status = launch.Limit != nullptr ? waitWithin(child, *launch.Limit, launch.Program) : child.wait();
  } catch (const ProcessTimedOut&) {
    // With what the child wrote before it was stopped, for whoever must say why.
    throw ProcessTimedOut(launch.Program, std::move(result.Stdout), std::move(result.Stderr));
  }
  if (WIFSIGNALED(status)) {
    result.Signal = WTERMSIG(status);
  } else if (WIFEXITED(status)) {
    result.ExitCode = WEXITSTATUS(status);
  }
  return result;
}

}  // namespace platform
