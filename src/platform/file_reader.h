#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform {

// One file opened for reading from start to end, in chunks the caller sizes;
// the file stays open while the reader lives. Paths are UTF-8 (wide on
// Windows). Errors are SystemError texts: "open <path>: ...", "read <path>: ...".
class FileReader {
 public:
  // Throws std::system_error when the file cannot be opened.
  explicit FileReader(const std::string& path);
  FileReader(FileReader&&) noexcept;
  FileReader& operator=(FileReader&&) noexcept;
  ~FileReader();

  // The size of a regular file; nothing for a pipe, a device or when the
  // system cannot tell.
  std::optional<std::uint64_t> Size() const;

  // Reads the next chunk into out: capacity bytes, fewer only at the end of
  // the file, 0 once it is reached. Throws std::system_error on a read error.
  std::size_t Read(char* out, std::size_t capacity);

  // Back to the start of the file, to read it again. Throws std::system_error
  // when the file cannot seek (a pipe).
  void Rewind();

 private:
  struct Handle;
  std::unique_ptr<Handle> handle_;
  std::string path_;
};

}  // namespace platform
