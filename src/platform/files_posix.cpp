#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "platform/descriptor_posix.h"
#include "platform/files.h"
#include "platform/path_elements.h"

namespace platform {

namespace {

// The signals that end the process by default and that a terminal, a timer
// or another process can send: each would leave a temporary file holding the
// key behind. Not among them: SIGKILL and SIGSTOP, which nothing can hold;
// the faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS), which report
// this process's own failure and cannot wait; SIGPIPE and SIGXFSZ, which the
// program ignores from its start (PrepareProcess); and the signals that stop
// the process or are ignored by default, after which the save goes on.
// SIGABRT is held as another process sends it; abort() delivers it anyway.
sigset_t endingSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (int number :
       {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGABRT}) {
    sigaddset(&signals, number);
  }
#if defined(__linux__)
  for (int number : {SIGPOLL, SIGPWR, SIGSTKFLT}) {
    sigaddset(&signals, number);
  }
#endif
#if defined(SIGRTMIN) && defined(SIGRTMAX)
  // Real-time signals end the process too; the ones the thread library keeps
  // for itself are left out by pthread_sigmask.
  for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) {
    sigaddset(&signals, number);
  }
#endif
  return signals;
}

// Holds the signals that would end the process back on this thread; one that
// arrives meanwhile takes its effect as usual once the hold goes.
class StopRequestHold {
 public:
  StopRequestHold() {
    const sigset_t held = endingSignals();
    pthread_sigmask(SIG_BLOCK, &held, &previous_);
  }
  StopRequestHold(const StopRequestHold&) = delete;
  StopRequestHold& operator=(const StopRequestHold&) = delete;
  ~StopRequestHold() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

 private:
  sigset_t previous_{};
};

// Removes the temporary file of an unfinished replace.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (!path_.empty()) {
      ::unlink(path_.c_str());
    }
  }
  const std::string& path() const { return path_; }
  void release() { path_.clear(); }

 private:
  std::string path_;
};

std::string directoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    return ".";
  }
  if (slash == 0) {
    return "/";
  }
  return path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// name in directory, with no lexical clean-up: the kernel resolves the whole.
std::string inDirectory(const std::string& directory, const std::string& name) {
  return directory.ends_with('/') ? directory + name : directory + "/" + name;
}

// The directory with every link in it resolved by the kernel.
std::string physicalDirectory(const std::string& directory, const std::string& context) {
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(directory.c_str(), nullptr), &std::free);
  if (!resolved) {
    throw SystemError(errno, context);
  }
  return resolved.get();
}

// The file a write to `path` lands in: symbolic links are followed, even a
// dangling one, as an ordinary open for writing would. Errors name the
// operation ("open", "remove") and path.
std::string followLinks(const std::string& path, const std::string& operation) {
  std::string current = path;
  for (int depth = 0; depth < 40; ++depth) {
    struct stat info{};
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
      return current;
    }
    std::string target(PATH_MAX, '\0');
    ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
    if (length < 0) {
      throw SystemError(errno, "readlink " + current);
    }
    target.resize(static_cast<std::size_t>(length));
    // The kernel, not the text, says where the target's directory is: after a
    // linked directory, ".." leads to the parent of where that link points.
    std::string from =
        target.starts_with('/') ? directoryOf(target) : inDirectory(directoryOf(current), directoryOf(target));
    current = inDirectory(physicalDirectory(from, operation + " " + path), baseOf(target));
  }
  throw SystemError(ELOOP, operation + " " + path);
}

// Creates the temporary file of a replace from the mkostemp pattern, locked
// while it is open so that RemoveAbandonedTemporaryFiles leaves it alone.
Descriptor createTemporaryFile(const std::string& pattern, const std::string& target, std::string& name) {
  for (;;) {
    name = pattern;
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
      throw SystemError(errno, "open " + target);
    }
    Descriptor file(fd);
    // Where the file system has no locks, the clean-up cannot lock the file
    // either and so keeps it.
    while (::flock(file.Get(), LOCK_EX) != 0 && errno == EINTR) {
    }
    // A clean-up may have taken the file between its creation and the lock.
    struct stat info{};
    if (::fstat(file.Get(), &info) == 0 && info.st_nlink == 0) {
      continue;
    }
    return file;
  }
}

struct DirectoryCloser {
  void operator()(DIR* listing) const { ::closedir(listing); }
};

// Whether name is one that mkostemp makes from prefix followed by "XXXXXX".
bool isTemporaryName(std::string_view name, std::string_view prefix) {
  constexpr std::size_t suffixLength = 6;
  if (name.size() != prefix.size() + suffixLength || !name.starts_with(prefix)) {
    return false;
  }
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}

// Deletes one temporary file unless a replace still holds it; what no replace
// makes (a link, a directory) and what cannot be opened stay.
void removeIfAbandoned(int directory, const std::string& name, const std::string& shownPath) {
  int fd = ::openat(directory, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 && errno == EACCES) {
    // The file has the mode of the one it was to replace, possibly write-only.
    fd = ::openat(directory, name.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  }
  if (fd < 0) {
    return;
  }
  Descriptor file(fd);
  struct stat opened{};
  if (::fstat(file.Get(), &opened) != 0 || !S_ISREG(opened.st_mode) || ::flock(file.Get(), LOCK_EX | LOCK_NB) != 0) {
    return;
  }
  // The name may have gone to another file before the lock was taken.
  struct stat named{};
  if (::fstatat(directory, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_dev != opened.st_dev ||
      named.st_ino != opened.st_ino) {
    return;
  }
  if (::unlinkat(directory, name.c_str(), 0) != 0 && errno != ENOENT) {
    throw SystemError(errno, "remove " + shownPath);
  }
}

}  // namespace

void WriteAll(int fd, std::string_view data, const std::string& name) {
  while (!data.empty()) {
    ssize_t written = ::write(fd, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      throw SystemError(errno, "write " + name);
    }
    data.remove_prefix(static_cast<std::size_t>(written));
  }
}

std::string ReadFile(const std::string& path) {
  int fd;
  do {
    // Opening a FIFO would otherwise wait for a writer, maybe forever.
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    throw SystemError(errno, "open " + path);
  }
  Descriptor file(fd);
  struct stat info{};
  if (::fstat(file.Get(), &info) != 0) {
    throw SystemError(errno, "stat " + path);
  }
  if (S_ISDIR(info.st_mode)) {
    throw SystemError(EISDIR, "read " + path);
  }
  if (!S_ISREG(info.st_mode)) {
    throw NotRegularFileError("read " + path);
  }
  ::fcntl(file.Get(), F_SETFL, ::fcntl(file.Get(), F_GETFL) & ~O_NONBLOCK);
  std::string content;
  if (info.st_size > 0) {
    content.reserve(static_cast<std::size_t>(info.st_size));
  }
  char buffer[65536];
  for (;;) {
    ssize_t got = ::read(file.Get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      throw SystemError(errno, "read " + path);
    }
    if (got == 0) {
      return content;
    }
    content.append(buffer, static_cast<std::size_t>(got));
  }
}

void CreateDirectories(const std::string& path, unsigned mode) {
  std::string clean = CleanPath(path);
  std::size_t next = clean.starts_with('/') ? 1 : 0;
  while (next <= clean.size()) {
    std::size_t slash = clean.find('/', next);
    std::size_t end = slash == std::string::npos ? clean.size() : slash;
    std::string prefix = clean.substr(0, end);
    next = end + 1;
    if (prefix.empty() || prefix == "/") {
      continue;
    }
    struct stat info{};
    if (::stat(prefix.c_str(), &info) == 0) {
      if (!S_ISDIR(info.st_mode)) {
        throw SystemError(ENOTDIR, "mkdir " + prefix);
      }
      continue;
    }
    if (errno != ENOENT) {
      throw SystemError(errno, "mkdir " + prefix);
    }
    if (::mkdir(prefix.c_str(), static_cast<mode_t>(mode)) != 0) {
      int cause = errno;
      // Someone else may have made it in the meantime.
      if (cause == EEXIST && ::stat(prefix.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        continue;
      }
      throw SystemError(cause, "mkdir " + prefix);
    }
  }
}

void WriteFileAtomic(const std::string& path, std::string_view data, unsigned newFileMode) {
  const std::string target = followLinks(path, "open");

  mode_t mode = static_cast<mode_t>(newFileMode);
  bool existed = false;
  struct stat old{};
  if (::stat(target.c_str(), &old) == 0) {
    // Only a regular file is ever replaced: a directory, a FIFO, a device or
    // a socket there is someone else's, even at the end of a link.
    if (!S_ISREG(old.st_mode)) {
      throw NotRegularFileError("write " + target);
    }
    // Replacing by rename needs no write permission on the file itself; an
    // overwrite does, so a read-only file stays refused.
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
      throw SystemError(errno, "open " + target);
    }
    existed = true;
    mode = old.st_mode & 07777;
  } else if (errno != ENOENT) {
    throw SystemError(errno, "open " + target);
  }

  // Stopped from here on, the temporary file would keep the new content on disk.
  StopRequestHold hold;
  const std::string pattern = inDirectory(directoryOf(target), "." + baseOf(target) + ".tmp-XXXXXX");
  std::string temporaryName;
  Descriptor file = createTemporaryFile(pattern, target, temporaryName);
  TemporaryFile temporary(temporaryName);

  WriteAll(file.Get(), data, target);
  if (::fchmod(file.Get(), mode) != 0) {
    throw SystemError(errno, "chmod " + target);
  }
  if (existed && (old.st_uid != ::geteuid() || old.st_gid != ::getegid())) {
    // Keeps the owner when, say, an administrator saves into a user's file;
    // without the right to do so the new file stays ours.
    (void)::fchown(file.Get(), old.st_uid, old.st_gid);
  }
  if (::fsync(file.Get()) != 0) {
    throw SystemError(errno, "sync " + target);
  }
  if (::rename(temporary.path().c_str(), target.c_str()) != 0) {
    throw SystemError(errno, "rename " + target);
  }
  temporary.release();
  // Closed only now: the lock keeps a clean-up off the file until the rename.
  if (file.Close() != 0) {
    throw SystemError(errno, "write " + target);
  }

  // Makes the rename itself durable; some file systems refuse, which changes
  // nothing about the outcome.
  int directory = ::open(directoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory >= 0) {
    Descriptor closeDirectory(directory);
    (void)::fsync(directory);
  }
}

void RemoveAbandonedTemporaryFiles(const std::string& path) {
  std::string target;
  try {
    target = followLinks(path, "open");
  } catch (const std::system_error&) {
    return;  // a replace of it fails the same way, before making any temporary file
  }
  const std::string directory = directoryOf(target);
  const std::string prefix = "." + baseOf(target) + ".tmp-";
  std::unique_ptr<DIR, DirectoryCloser> listing(::opendir(directory.c_str()));
  if (!listing) {
    return;
  }
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(listing.get())) {
    if (isTemporaryName(entry->d_name, prefix)) {
      names.emplace_back(entry->d_name);
    }
  }
  for (const std::string& name : names) {
    removeIfAbandoned(::dirfd(listing.get()), name, inDirectory(directory, name));
  }
}

namespace {

// Deletes the entry at path; one already gone counts as deleted.
void unlinkEntry(const std::string& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    throw SystemError(errno, "remove " + path);
  }
}

}  // namespace

bool RemoveRegularFile(const std::string& path) {
  struct stat entry{};
  if (::lstat(path.c_str(), &entry) != 0) {
    if (errno == ENOENT) {
      return false;
    }
    throw SystemError(errno, "remove " + path);
  }
  if (!S_ISLNK(entry.st_mode)) {
    if (!S_ISREG(entry.st_mode)) {
      throw NotRegularFileError("remove " + path);
    }
    unlinkEntry(path);
    return true;
  }
  // Through a link the file lives at its end: removing the link alone would
  // leave it there. A link into a directory that is not there leads nowhere.
  std::string target;
  try {
    target = followLinks(path, "remove");
  } catch (const std::system_error& error) {
    if (!IsNotFound(error)) {
      throw;
    }
  }
  struct stat end{};
  if (!target.empty() && ::lstat(target.c_str(), &end) == 0) {
    if (!S_ISREG(end.st_mode)) {
      throw NotRegularFileError("remove " + target);
    }
    unlinkEntry(target);
  } else if (!target.empty() && errno != ENOENT && errno != ENOTDIR) {
    throw SystemError(errno, "remove " + target);
  }
  unlinkEntry(path);
  return true;
}

std::string CleanPath(std::string_view path) {
  if (path.empty()) return ".";
  return CleanElements(path, "/", '/');
}

std::string JoinPath(const std::vector<std::string_view>& elements) { return JoinElements(elements, '/'); }

}  // namespace platform
