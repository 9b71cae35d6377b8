#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "platform/file_reader.h"
#include "platform/files.h"
#include "platform/handle_windows.h"
#include "platform/system_error_windows.h"
#include "platform/wide_text_windows.h"

namespace platform {

namespace {

std::system_error lastError(const std::string& context) { return WindowsError(::GetLastError(), context); }

}  // namespace

struct FileReader::Handle {
  KernelHandle File;
};

FileReader::FileReader(const std::string& path) : handle_(std::make_unique<Handle>()), path_(path) {
  // Wide paths: the narrow API would read the path in the ANSI code page, not UTF-8.
  handle_->File.Reset(::CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!handle_->File.Valid()) {
    const DWORD error = ::GetLastError();
    // A directory cannot be opened as a file here; elsewhere its first read fails.
    const DWORD attributes = ::GetFileAttributesW(Widen(path).c_str());
    if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      throw SystemError(EISDIR, "read " + path);
    }
    throw WindowsError(error, "open " + path);
  }
}

FileReader::FileReader(FileReader&&) noexcept = default;
FileReader& FileReader::operator=(FileReader&&) noexcept = default;
FileReader::~FileReader() = default;

std::optional<std::uint64_t> FileReader::Size() const {
  if (::GetFileType(handle_->File.Get()) != FILE_TYPE_DISK) return std::nullopt;
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(handle_->File.Get(), &size)) return std::nullopt;
  return static_cast<std::uint64_t>(size.QuadPart);
}

std::size_t FileReader::Read(char* out, std::size_t capacity) {
  std::size_t filled = 0;
  while (filled < capacity) {
    // ReadFile counts in DWORD: ask for at most 1 GiB at a time.
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(capacity - filled, std::size_t{1} << 30));
    DWORD got = 0;
    if (!::ReadFile(handle_->File.Get(), out + filled, want, &got, nullptr)) throw lastError("read " + path_);
    if (got == 0) break;
    filled += got;
  }
  return filled;
}

void FileReader::Rewind() {
  LARGE_INTEGER start{};
  if (!::SetFilePointerEx(handle_->File.Get(), start, nullptr, FILE_BEGIN)) throw lastError("seek " + path_);
}

}  // namespace platform
