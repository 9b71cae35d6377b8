#include "platform/system_error_windows.h"

#include <cerrno>
#include <string>

#include "platform/files.h"
#include "platform/handle_windows.h"
#include "platform/wide_text_windows.h"

namespace platform {

namespace {

// Win32 codes for errors beyond the C library's error numbers; the message is
// the system's own, lower case and without the closing full stop.
class WindowsErrorCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "windows"; }
  std::string message(int code) const override {
    LocalMemory<wchar_t> buffer;
    // With ALLOCATE_BUFFER the buffer argument is where the address of the text goes.
    DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, static_cast<DWORD>(code), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                       reinterpret_cast<wchar_t*>(buffer.Receive()), 0, nullptr);
    if (length == 0 || !buffer.Valid()) {
      return "windows error " + std::to_string(code);
    }
    std::string text = Narrow(std::wstring_view(buffer.Get(), length));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.' || text.back() == ' ')) {
      text.pop_back();
    }
    if (text.size() > 1 && text[0] >= 'A' && text[0] <= 'Z' && text[1] >= 'a' && text[1] <= 'z') {
      text[0] = static_cast<char>(text[0] - 'A' + 'a');
    }
    return text;
  }
};

const std::error_category& windowsCategory() {
  static const WindowsErrorCategory category;
  return category;
}

// The C library's error number for the common Win32 errors, so that texts and
// std::errc comparisons read the same as on other systems; 0 for the rest.
int errnoFor(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return EPIPE;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    default:
      return 0;
  }
}

}  // namespace

std::system_error WindowsError(DWORD error, const std::string& context) {
  if (int code = errnoFor(error); code != 0) {
    return SystemError(code, context);
  }
  return std::system_error(std::error_code(static_cast<int>(error), windowsCategory()), context);
}

}  // namespace platform
