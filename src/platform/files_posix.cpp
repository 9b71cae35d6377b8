#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/descriptor_posix.h"

namespace platform {

namespace {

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

// The file a write to `path` lands in: symbolic links are followed, even a
// dangling one, as an ordinary open for writing would.
std::string followLinks(const std::string& path) {
  std::string current = path;
  for (int depth = 0; depth < 40; ++depth) {
    struct stat info {};
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
      return current;
    }
    std::string target(PATH_MAX, '\0');
    ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
    if (length < 0) {
      throw SystemError(errno, "readlink " + current);
    }
    target.resize(static_cast<std::size_t>(length));
    current = target.starts_with('/') ? target : JoinPath({directoryOf(current), target});
  }
  throw SystemError(ELOOP, "open " + path);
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
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    throw SystemError(errno, "open " + path);
  }
  Descriptor file(fd);
  std::string content;
  struct stat info {};
  if (::fstat(file.get(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    content.reserve(static_cast<std::size_t>(info.st_size));
  }
  char buffer[65536];
  for (;;) {
    ssize_t got = ::read(file.get(), buffer, sizeof buffer);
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
    struct stat info {};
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
  const std::string target = followLinks(path);

  mode_t mode = static_cast<mode_t>(newFileMode);
  bool existed = false;
  struct stat old {};
  if (::stat(target.c_str(), &old) == 0) {
    if (S_ISDIR(old.st_mode)) {
      throw SystemError(EISDIR, "open " + target);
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

  std::string temporaryName = JoinPath({directoryOf(target), "." + baseOf(target) + ".tmp-XXXXXX"});
  int fd = ::mkostemp(temporaryName.data(), O_CLOEXEC);
  if (fd < 0) {
    throw SystemError(errno, "open " + target);
  }
  Descriptor file(fd);
  TemporaryFile temporary(temporaryName);

  WriteAll(file.get(), data, target);
  if (::fchmod(file.get(), mode) != 0) {
    throw SystemError(errno, "chmod " + target);
  }
  if (existed && (old.st_uid != ::geteuid() || old.st_gid != ::getegid())) {
    // Keeps the owner when, say, an administrator saves into a user's file;
    // without the right to do so the new file stays ours.
    (void)::fchown(file.get(), old.st_uid, old.st_gid);
  }
  if (::fsync(file.get()) != 0) {
    throw SystemError(errno, "sync " + target);
  }
  if (file.close() != 0) {
    throw SystemError(errno, "write " + target);
  }
  if (::rename(temporary.path().c_str(), target.c_str()) != 0) {
    throw SystemError(errno, "rename " + target);
  }
  temporary.release();

  // Makes the rename itself durable; some file systems refuse, which changes
  // nothing about the outcome.
  int directory = ::open(directoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory >= 0) {
    Descriptor closeDirectory(directory);
    (void)::fsync(directory);
  }
}

bool RemoveFileIfExists(const std::string& path) {
  if (::unlink(path.c_str()) == 0) {
    return true;
  }
  if (errno == ENOENT) {
    return false;
  }
  throw SystemError(errno, "remove " + path);
}

std::string CleanPath(std::string_view path) {
  if (path.empty()) {
    return ".";
  }
  const bool rooted = path.front() == '/';
  std::vector<std::string_view> kept;
  std::size_t leadingParents = 0;  // ".." that cannot be resolved in a relative path
  std::size_t position = 0;
  while (position < path.size()) {
    std::size_t slash = path.find('/', position);
    std::size_t end = slash == std::string_view::npos ? path.size() : slash;
    std::string_view element = path.substr(position, end - position);
    position = end + 1;
    if (element.empty() || element == ".") {
      continue;
    }
    if (element == "..") {
      if (!kept.empty()) {
        kept.pop_back();
      } else if (!rooted) {
        ++leadingParents;
      }
      continue;
    }
    kept.push_back(element);
  }
  std::string result = rooted ? "/" : "";
  for (std::size_t i = 0; i < leadingParents; ++i) {
    if (!result.empty()) {
      result += '/';
    }
    result += "..";
  }
  for (std::string_view element : kept) {
    if (!result.empty() && result.back() != '/') {
      result += '/';
    }
    result += element;
  }
  return result.empty() ? "." : result;
}

std::string JoinPath(const std::vector<std::string_view>& elements) {
  std::string joined;
  for (std::string_view element : elements) {
    if (element.empty()) {
      continue;
    }
    if (!joined.empty()) {
      joined += '/';
    }
    joined += element;
  }
  return joined.empty() ? std::string() : CleanPath(joined);
}

}  // namespace platform
