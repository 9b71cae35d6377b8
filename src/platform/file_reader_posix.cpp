#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/descriptor_posix.h"
#include "platform/file_reader.h"
#include "platform/files.h"

namespace platform {

struct FileReader::Handle {
  Descriptor Fd;
};

FileReader::FileReader(const std::string& path) : handle_(std::make_unique<Handle>()), path_(path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) throw SystemError(errno, "open " + path);
  handle_->Fd = Descriptor(fd);
}

// Defaulted here because unique_ptr needs the complete Handle to delete it. A moved-from reader
// has no handle left and may only be destroyed or assigned to.
FileReader::FileReader(FileReader&&) noexcept = default;
FileReader& FileReader::operator=(FileReader&&) noexcept = default;
FileReader::~FileReader() = default;

std::optional<std::uint64_t> FileReader::Size() const {
  struct stat info{};
  if (::fstat(handle_->Fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

std::size_t FileReader::Read(char* out, std::size_t capacity) {
  std::size_t filled = 0;
  while (filled < capacity) {
    ssize_t got = ::read(handle_->Fd.Get(), out + filled, capacity - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw SystemError(errno, "read " + path_);
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  return filled;
}

void FileReader::Rewind() {
  if (::lseek(handle_->Fd.Get(), 0, SEEK_SET) < 0) throw SystemError(errno, "seek " + path_);
}

}  // namespace platform
