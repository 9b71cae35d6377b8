#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/descriptor_posix.h"
#include "platform/files.h"
#include "support/expect_throw.h"
#include "support/run_binary.h"

namespace {

unsigned modeOf(const std::string& path) {
  struct stat info{};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

using SpecialNodes = std::vector<std::pair<std::string, std::filesystem::file_type>>;

// Makes in dir what is neither a file nor a directory, and adds each with its
// type to nodes: a FIFO, a socket and, where this user may make one (root
// only), a private device node standing for the null device.
void makeSpecialNodes(const support::TempDir& dir, SpecialNodes& nodes) {
  const std::string fifo = dir.Path() + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  nodes.emplace_back(fifo, std::filesystem::file_type::fifo);
  const std::string device = dir.Path() + "/device";
  if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
    nodes.emplace_back(device, std::filesystem::file_type::character);
  }
  const std::string socketPath = dir.Path() + "/socket";
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(listener);
  nodes.emplace_back(socketPath, std::filesystem::file_type::socket);
}

// Sets the umask for one test; new directories' modes depend on it.
class ScopedUmask {
 public:
  // umask can only be read by setting it, so the one call installs the new mask and captures the
  // old one for the destructor.
  explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(previous_); }

 private:
  mode_t previous_;
};

TEST(CleanPath, ResolvesLexically) {
  struct Case {
    std::string In, Want;
  };
  const Case cases[] = {
      {"", "."},
      {"/", "/"},
      {"//", "/"},
      {"a/b/", "a/b"},
      {"a//b///c", "a/b/c"},
      {"./a/./b/.", "a/b"},
      {"a/b/../c", "a/c"},
      {"a/../..", ".."},
      {"../../a/../b", "../../b"},
      {"/../a", "/a"},
      {"/a/b/../../..", "/"},
      {"a/..", "."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::CleanPath(c.In), c.Want) << "in: " << c.In;
  }
}

TEST(JoinPath, SkipsEmptyElementsAndCleans) {
  EXPECT_EQ(platform::JoinPath({"/tmp/x/", "config.yml"}), "/tmp/x/config.yml");
  EXPECT_EQ(platform::JoinPath({"/home/u", ".config", "oxlen", "config.yml"}), "/home/u/.config/oxlen/config.yml");
  EXPECT_EQ(platform::JoinPath({"rel/./dir/..", "config.yml"}), "rel/config.yml");
  EXPECT_EQ(platform::JoinPath({"", "a", "", "b"}), "a/b");
  // All-empty input gives an empty string, not the "." that CleanPath returns for one.
  EXPECT_EQ(platform::JoinPath({"", ""}), "");
}

TEST(ReadFile, RefusesWhatIsNotARegularFileWithoutWaiting) {
  support::TempDir dir;
  const std::string fifo = dir.Path() + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  // The device first: a FIFO opened the old way would wait for a writer forever.
  for (const std::string& path : {std::string("/dev/null"), fifo}) {
    support::ExpectThrowWithMessage<std::system_error>(
        [&] { platform::ReadFile(path); }, "read " + path + ": not a regular file",
        [&](const std::system_error& error) { EXPECT_FALSE(platform::IsNotFound(error)); });
  }
}

TEST(CreateDirectories, CreatesMissingLevelsWithModeAndLeavesExistingOnes) {
  ScopedUmask umask(022);
  support::TempDir dir;
  // Given a mode unlike 0700, the parent shows whether the call touched a directory that was
  // already there.
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
  const std::string deep = dir.Path() + "/a/b/c";
  platform::CreateDirectories(deep + "/", 0700);
  EXPECT_EQ(modeOf(dir.Path()), 0755u);
  EXPECT_EQ(modeOf(dir.Path() + "/a"), 0700u);
  EXPECT_EQ(modeOf(dir.Path() + "/a/b"), 0700u);
  EXPECT_EQ(modeOf(deep), 0700u);
  // Again: nothing to do, no error.
  ASSERT_EQ(::chmod(deep.c_str(), 0750), 0);
  platform::CreateDirectories(deep, 0700);
  EXPECT_EQ(modeOf(deep), 0750u);
}

TEST(WriteFileAtomic, NewFileGetsGivenModeAndExactBytes) {
  support::TempDir dir;
  const std::string path = dir.Path() + "/config.yml";
  platform::WriteFileAtomic(path, "api_key: \"k\"\n", 0600);
  EXPECT_EQ(support::ReadFile(path), "api_key: \"k\"\n");
  EXPECT_EQ(modeOf(path), 0600u);
  EXPECT_EQ(support::EntriesOf(dir.Path()), std::vector<std::string>{"config.yml"});
}

TEST(WriteFileAtomic, ExistingFileKeepsItsModeAndLosesItsOldContent) {
  support::TempDir dir;
  const std::string path = dir.Write("config.yml", "old: 1\nlonger old content\n", 0644);
  platform::WriteFileAtomic(path, "new\n", 0600);
  EXPECT_EQ(support::ReadFile(path), "new\n");
  EXPECT_EQ(modeOf(path), 0644u);
  EXPECT_EQ(support::EntriesOf(dir.Path()), std::vector<std::string>{"config.yml"});
}

TEST(WriteFileAtomic, WritesThroughSymbolicLinks) {
  support::TempDir dir;
  const std::string target = dir.Write("real/config.yml", "old\n", 0640);
  const std::string link = dir.Path() + "/config.yml";
  ASSERT_EQ(::symlink("real/config.yml", link.c_str()), 0);
  platform::WriteFileAtomic(link, "new\n", 0600);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(support::ReadFile(target), "new\n");
  EXPECT_EQ(modeOf(target), 0640u);
}

// config.yml -> link/../real.yml with link -> elsewhere/sub: a read opens
// elsewhere/real.yml, since ".." leaves the directory the link leads to.
TEST(WriteFileAtomic, WritesWhereAReadThroughTheSameLinksLands) {
  for (bool targetExists : {true, false}) {
    SCOPED_TRACE(targetExists ? "existing target" : "new target");
    support::TempDir dir;
    std::filesystem::create_directories(dir.Path() + "/elsewhere/sub");
    if (targetExists) {
      dir.Write("elsewhere/real.yml", "old\n", 0640);
    }
    const std::string path = dir.Path() + "/config.yml";
    ASSERT_EQ(::symlink("elsewhere/sub", (dir.Path() + "/link").c_str()), 0);
    ASSERT_EQ(::symlink("link/../real.yml", path.c_str()), 0);
    platform::WriteFileAtomic(path, "new\n", 0600);
    EXPECT_EQ(platform::ReadFile(path), "new\n");
    EXPECT_EQ(modeOf(dir.Path() + "/elsewhere/real.yml"), targetExists ? 0640u : 0600u);
    // Cleaning the link text lexically would turn link/../real.yml into real.yml and leave an
    // extra entry here.
    EXPECT_EQ(support::EntriesOf(dir.Path()), (std::vector<std::string>{"config.yml", "elsewhere", "link"}));
  }
}

// Only a regular file is replaced: a FIFO, a device node or a socket, there or
// at the end of a link, is refused and stays what it was.
TEST(WriteFileAtomic, RefusesWhatIsNotARegularFileAndLeavesIt) {
  support::TempDir dir;
  SpecialNodes nodes;
  ASSERT_NO_FATAL_FAILURE(makeSpecialNodes(dir, nodes));

  const std::string link = dir.Path() + "/config.yml";
  for (const auto& [node, type] : nodes) {
    for (const std::string& path : {node, link}) {
      SCOPED_TRACE(path + " -> " + node);
      std::filesystem::remove(link);
      std::filesystem::create_symlink(node, link);
      support::ExpectThrowWithMessage<std::system_error>(
          [&] { platform::WriteFileAtomic(path, "api_key: \"sk-12345678\"\n", 0600); },
          "write " + node + ": not a regular file");
      EXPECT_EQ(std::filesystem::symlink_status(node).type(), type);
    }
  }
  EXPECT_EQ(support::EntriesOf(dir.Path()).size(), nodes.size() + 1) << "no temporary file is left";
}

// A write that runs out of room half way (here the file size limit stands in
// for a full disk) leaves the old file whole and no temporary file behind.
TEST(WriteFileAtomic, FailedWriteLeavesOldFileWhole) {
  support::TempDir dir;
  const std::string path = dir.Write("config.yml", "api_key: \"old\"\n", 0600);
  struct sigaction ignore{}, previousAction{};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &previousAction), 0);
  rlimit previousLimit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previousLimit), 0);
  rlimit small = previousLimit;
  small.rlim_cur = 8;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  bool failed = false;
  try {
    platform::WriteFileAtomic(path, std::string(100, 'x'), 0600);
  } catch (const std::system_error& error) {
    failed = true;
    EXPECT_EQ(error.code(), std::errc::file_too_large);
  }
  ::setrlimit(RLIMIT_FSIZE, &previousLimit);
  ::sigaction(SIGXFSZ, &previousAction, nullptr);
  EXPECT_TRUE(failed);
  EXPECT_EQ(support::ReadFile(path), "api_key: \"old\"\n");
  EXPECT_EQ(support::EntriesOf(dir.Path()), std::vector<std::string>{"config.yml"});
}

constexpr int signalSlots = 128;
volatile sig_atomic_t deliveredDuringWrite[signalSlots];
volatile sig_atomic_t heldDuringWrite[signalSlots];
volatile sig_atomic_t delivered[signalSlots];
volatile sig_atomic_t windowOpened = 0;

void countDelivery(int number) { delivered[number] = delivered[number] + 1; }

// Whether number, raised here with a handler in place, reaches the handler.
bool deliverable(int number) {
  struct sigaction count{}, before{};
  count.sa_handler = countDelivery;
  if (::sigaction(number, &count, &before) != 0) return false;
  const sig_atomic_t seen = delivered[number];
  ::raise(number);
  const bool arrived = delivered[number] != seen;
  delivered[number] = seen;
  ::sigaction(number, &before, nullptr);
  return arrived;
}

// Every signal that ends the process by default and that somebody else can
// send; the real-time ones by their two ends.
std::vector<int> findEndingSignals() {
  std::vector<int> signals = {SIGHUP,  SIGINT,    SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2,
                              SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGABRT};
#ifdef SIGSTKFLT  // the ones only Linux has
  signals.insert(signals.end(), {SIGPOLL, SIGPWR, SIGSTKFLT});
#endif
#ifdef SIGRTMIN
  signals.insert(signals.end(), {SIGRTMIN, SIGRTMAX});
#endif
  // A user-mode emulator keeps some of the highest real-time signals for
  // itself and never delivers them to the program: what cannot arrive needs
  // no hold, and cannot be seen to wait for one.
  std::erase_if(signals, [](int number) { return !deliverable(number); });
  return signals;
}

// Found once, outside any hold: the signal handlers of the tests read them.
const std::vector<int>& endingSignals() {
  static const std::vector<int> signals = findEndingSignals();
  return signals;
}

// Runs inside the window: the write into the temporary file raises SIGXFSZ
// once it passes the file size limit. Every signal sent from here must wait
// until the window has closed.
void sendEveryEndingSignal(int) {
  windowOpened = 1;
  sigset_t mask;
  ::pthread_sigmask(SIG_BLOCK, nullptr, &mask);
  for (int number : endingSignals()) {
    heldDuringWrite[number] = sigismember(&mask, number) == 1;
    ::raise(number);
  }
  for (int number : endingSignals()) {
    deliveredDuringWrite[number] = delivered[number];
  }
}

// Limits files to 8 bytes and calls handler on SIGXFSZ for one scope.
class FileSizeTrap {
 public:
  explicit FileSizeTrap(void (*handler)(int)) {
    struct sigaction action{};
    action.sa_handler = handler;
    EXPECT_EQ(::sigaction(SIGXFSZ, &action, &previousAction_), 0);
    EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &previousLimit_), 0);
    rlimit small = previousLimit_;
    small.rlim_cur = 8;
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  }
  FileSizeTrap(const FileSizeTrap&) = delete;
  FileSizeTrap& operator=(const FileSizeTrap&) = delete;
  ~FileSizeTrap() {
    ::setrlimit(RLIMIT_FSIZE, &previousLimit_);
    ::sigaction(SIGXFSZ, &previousAction_, nullptr);
  }

 private:
  struct sigaction previousAction_{};
  rlimit previousLimit_{};
};

TEST(WriteFileAtomic, HoldsEverySignalThatEndsTheProcessWhileTheTemporaryFileExists) {
  support::TempDir dir;
  const std::string path = dir.Write("config.yml", "api_key: \"old\"\n", 0600);
  std::vector<std::pair<int, struct sigaction>> previous;
  for (int number : endingSignals()) {
    struct sigaction count{}, before{};
    count.sa_handler = countDelivery;
    ASSERT_EQ(::sigaction(number, &count, &before), 0) << number;
    previous.emplace_back(number, before);
  }
  {
    FileSizeTrap trap(sendEveryEndingSignal);
    EXPECT_THROW(platform::WriteFileAtomic(path, std::string(100, 'x'), 0600), std::system_error);
  }
  for (const auto& [number, before] : previous) {
    ::sigaction(number, &before, nullptr);
  }

  ASSERT_EQ(windowOpened, 1);
  sigset_t mask;
  ::pthread_sigmask(SIG_BLOCK, nullptr, &mask);
  for (int number : endingSignals()) {
    SCOPED_TRACE(strsignal(number));
    EXPECT_EQ(heldDuringWrite[number], 1);
    EXPECT_EQ(deliveredDuringWrite[number], 0);
    EXPECT_EQ(delivered[number], 1);  // once the window closed, as usual
    EXPECT_FALSE(sigismember(&mask, number));
  }
  EXPECT_EQ(support::EntriesOf(dir.Path()), std::vector<std::string>{"config.yml"});
}

volatile sig_atomic_t signalToSend = 0;

void sendTheSignal(int) { ::raise(signalToSend); }

// The death test's child: a replace of path during which number is sent.
void replaceWhileSending(int number, const std::string& path) {
  const rlimit noCore{0, 0};  // SIGQUIT and SIGABRT would leave a core file where the test runs
  ::setrlimit(RLIMIT_CORE, &noCore);
  signalToSend = number;
  FileSizeTrap trap(sendTheSignal);
  try {
    platform::WriteFileAtomic(path, std::string(100, 'x'), 0600);
  } catch (const std::system_error&) {
  }
  std::_Exit(0);
}

// With its default action, a signal sent while the temporary file holds the
// key ends the process only once that file is gone; the old file is whole.
TEST(WriteFileAtomic, ASignalSentDuringTheWriteEndsTheProcessOnceTheTemporaryFileIsGone) {
  if (OXLEN_TESTS_UNDER_EMULATOR) {
    GTEST_SKIP() << "a user-mode emulator never ends a forked child by a signal's default action (it spins)";
  }
  for (int number : endingSignals()) {
    SCOPED_TRACE(strsignal(number));
    support::TempDir dir;
    const std::string path = dir.Write("config.yml", "api_key: \"old\"\n", 0600);
    EXPECT_EXIT(replaceWhileSending(number, path), testing::KilledBySignal(number), "");
    EXPECT_EQ(support::ReadFile(path), "api_key: \"old\"\n");
    EXPECT_EQ(support::EntriesOf(dir.Path()), std::vector<std::string>{"config.yml"});
  }
}

// Through links the key is removed where it is kept: the regular file at the
// end, then the link at the path; links between them are someone else's and
// stay. A link that leads nowhere goes.
TEST(RemoveRegularFile, ThroughALinkRemovesTheFileAtItsEndThenTheLink) {
  struct Case {
    std::string Name;
    std::vector<std::pair<std::string, std::string>> Links;  // name -> target, made in order
    std::vector<std::string> Files;                          // regular files made first
    std::vector<std::string> Left;                           // entries left below the directory
  };
  const std::vector<Case> cases = {
      {"a link to a file", {{"config.yml", "real.yml"}}, {"real.yml"}, {}},
      {"a link past a linked directory",
       {{"link", "elsewhere/sub"}, {"config.yml", "link/../real.yml"}},
       {"elsewhere/real.yml", "elsewhere/sub/keep"},
       {"elsewhere", "elsewhere/sub", "elsewhere/sub/keep", "link"}},
      {"a chain of links", {{"middle.yml", "real.yml"}, {"config.yml", "middle.yml"}}, {"real.yml"}, {"middle.yml"}},
      {"a dangling link", {{"config.yml", "gone.yml"}}, {}, {}},
      {"a link into a missing directory", {{"config.yml", "no/such/dir/config.yml"}}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    support::TempDir dir;
    for (const std::string& file : c.Files) dir.Write(file, "api_key: \"sk-12345678\"\n");
    for (const auto& [name, target] : c.Links) {
      ASSERT_EQ(::symlink(target.c_str(), (dir.Path() + "/" + name).c_str()), 0);
    }
    EXPECT_TRUE(platform::RemoveRegularFile(dir.Path() + "/config.yml"));
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Path())) {
      left.push_back(entry.path().lexically_relative(dir.Path()).string());
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, c.Left);
  }
}

// What is not a regular file, at the path or at the end of its link, is
// refused by name and nothing is removed, the link included.
TEST(RemoveRegularFile, RefusesWhatIsNotARegularFileAndRemovesNothing) {
  support::TempDir dir;
  SpecialNodes nodes;
  ASSERT_NO_FATAL_FAILURE(makeSpecialNodes(dir, nodes));
  const std::string directory = dir.Path() + "/directory";
  dir.Write("directory/inside", "x");
  nodes.emplace_back(directory, std::filesystem::file_type::directory);

  const std::string link = dir.Path() + "/config.yml";
  for (const auto& [node, type] : nodes) {
    for (const bool linked : {false, true}) {
      SCOPED_TRACE(node + (linked ? " through a link" : ""));
      std::filesystem::create_symlink(node, link);
      const std::string& target = linked ? link : node;
      support::ExpectThrowWithMessage<std::system_error>(
          [&] { platform::RemoveRegularFile(target); }, "remove " + node + ": not a regular file",
          [&](const std::system_error& error) { EXPECT_EQ(error.code(), std::errc::invalid_argument); });
      EXPECT_EQ(std::filesystem::symlink_status(node).type(), type);
      EXPECT_TRUE(std::filesystem::is_symlink(link));
      std::filesystem::remove(link);
    }
  }

  // A loop of links leads to no file either: an error, and both links stay.
  ASSERT_EQ(::symlink("loop-b", (dir.Path() + "/loop-a").c_str()), 0);
  ASSERT_EQ(::symlink("loop-a", (dir.Path() + "/loop-b").c_str()), 0);
  support::ExpectThrowWithMessage<std::system_error>(
      [&] { platform::RemoveRegularFile(dir.Path() + "/loop-a"); },
      "remove " + dir.Path() + "/loop-a: too many levels of symbolic links",
      [](const std::system_error& error) { EXPECT_EQ(error.code(), std::errc::too_many_symbolic_link_levels); });
  EXPECT_TRUE(std::filesystem::is_symlink(dir.Path() + "/loop-a"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.Path() + "/loop-b"));
}

TEST(RemoveAbandonedTemporaryFiles, DeletesOnlyUnheldTemporaryFilesOfThatFile) {
  support::TempDir dir;
  const std::string path = dir.Write("config.yml", "api_key: \"k\"\n");
  dir.Write(".config.yml.tmp-Ab12Cd", "api_key: \"left\"\n", 0600);
  // Mode 0200 denies reading to an ordinary user; such a leftover must still be recognised and
  // deleted.
  dir.Write(".config.yml.tmp-zz99ZZ", "api_key: \"left\"\n", 0200);
  // A replace still running holds its temporary file locked.
  const std::string held = dir.Write(".config.yml.tmp-Held01", "api_key: \"in progress\"\n", 0600);
  // flock locks belong to an open file description, so another open of this file conflicts with
  // the lock even within the same process.
  platform::Descriptor holder(::open(held.c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_EQ(::flock(holder.Get(), LOCK_EX), 0);
  // A match needs the leading dot, this file's name and exactly six letters or digits; these have
  // five, seven, a dot among them, no leading dot, and another file's name.
  const std::vector<std::string> unlike = {".config.yml.tmp-short", ".config.yml.tmp-Ab12Cd7", ".config.yml.tmp-Ab.2Cd",
                                           "config.yml.tmp-Ab12Cd", ".other.yml.tmp-Ab12Cd"};
  for (const std::string& name : unlike) {
    dir.Write(name, "x");
  }
  // This name and the link's below have the right form; they are spared because neither is a
  // regular file.
  std::filesystem::create_directory(dir.Path() + "/.config.yml.tmp-Dir123");
  ASSERT_EQ(::symlink("config.yml", (dir.Path() + "/.config.yml.tmp-Lnk123").c_str()), 0);

  platform::RemoveAbandonedTemporaryFiles(path);
  std::vector<std::string> kept = unlike;
  kept.insert(kept.end(), {"config.yml", ".config.yml.tmp-Held01", ".config.yml.tmp-Dir123", ".config.yml.tmp-Lnk123"});
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(support::EntriesOf(dir.Path()), kept);

  // Through a link, the ones beside the file it points to.
  dir.Write("elsewhere/real.yml", "x");
  dir.Write("elsewhere/.real.yml.tmp-Ab12Cd", "api_key: \"left\"\n", 0600);
  ASSERT_EQ(::symlink("elsewhere/real.yml", (dir.Path() + "/linked.yml").c_str()), 0);
  platform::RemoveAbandonedTemporaryFiles(dir.Path() + "/linked.yml");
  EXPECT_EQ(support::EntriesOf(dir.Path() + "/elsewhere"), std::vector<std::string>{"real.yml"});

  EXPECT_NO_THROW(platform::RemoveAbandonedTemporaryFiles(dir.Path() + "/missing/config.yml"));
}

}  // namespace
