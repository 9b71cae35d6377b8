#include <windows.h>
#include <io.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <string>
#include <system_error>
#include <utility>

#include "platform/files.h"
#include "platform/handle_windows.h"
#include "platform/path_elements.h"
#include "platform/stop_request_hold_windows.h"
#include "platform/system_error_windows.h"
#include "platform/wide_text_windows.h"

namespace platform {

namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// The length of the volume at the start of path: "C:" or "\\host\share".
std::size_t volumeLength(std::string_view path) {
  if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
    return 2;
  }
  if (path.size() >= 5 && isSeparator(path[0]) && isSeparator(path[1]) && !isSeparator(path[2])) {
    std::size_t host = path.find_first_of("/\\", 2);
    if (host == std::string_view::npos || host + 1 >= path.size() || isSeparator(path[host + 1])) {
      return 0;
    }
    std::size_t share = path.find_first_of("/\\", host + 1);
    return share == std::string_view::npos ? path.size() : share;
  }
  return 0;
}

std::string directoryOf(const std::string& path) {
  std::size_t volume = volumeLength(path);
  std::size_t separator = path.find_last_of("/\\");
  if (separator == std::string::npos || separator < volume) {
    return volume == 0 ? "." : path.substr(0, volume) + ".";
  }
  if (separator == volume) {
    return path.substr(0, volume + 1);
  }
  return path.substr(0, separator);
}

std::string baseOf(const std::string& path) {
  std::size_t separator = path.find_last_of("/\\");
  std::size_t volume = volumeLength(path);
  if (separator == std::string::npos || separator < volume) {
    return path.substr(volume);
  }
  return path.substr(separator + 1);
}

DWORD attributesOf(const std::string& path) { return GetFileAttributesW(Widen(path).c_str()); }

bool isDirectory(const std::string& path) {
  DWORD attributes = attributesOf(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The temporary file of a replace and its handle, which shares nothing while
// it is open; an unfinished one is closed first, then removed: the system
// refuses to delete a file opened that way.
class TemporaryFile {
 public:
  TemporaryFile(std::wstring path, KernelHandle file) : path_(std::move(path)), file_(std::move(file)) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    file_.Reset();
    if (!path_.empty()) {
      DeleteFileW(path_.c_str());
    }
  }
  const std::wstring& path() const { return path_; }
  HANDLE handle() const { return file_.Get(); }
  bool close() { return file_.Close(); }
  void release() { path_.clear(); }

 private:
  std::wstring path_;
  KernelHandle file_;
};

void writeAllToHandle(HANDLE handle, std::string_view data, const std::string& name) {
  while (!data.empty()) {
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(data.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(handle, data.data(), chunk, &written, nullptr)) {
      throw WindowsError(GetLastError(), "write " + name);
    }
    data.remove_prefix(written);
  }
}

}  // namespace

void WriteAll(int fd, std::string_view data, const std::string& name) {
  while (!data.empty()) {
    unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(data.size(), INT_MAX));
    int written = ::_write(fd, data.data(), chunk);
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
  KernelHandle file(CreateFileW(Widen(path).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) {
    DWORD error = GetLastError();
    // A directory cannot be opened as a file here; elsewhere the read fails.
    if (error == ERROR_ACCESS_DENIED && isDirectory(path)) {
      throw SystemError(EISDIR, "read " + path);
    }
    throw WindowsError(error, "open " + path);
  }
  // Opening a pipe or a device does not wait; reading one may, for as long
  // as its other end likes.
  if (GetFileType(file.Get()) != FILE_TYPE_DISK) {
    throw NotRegularFileError("read " + path);
  }
  std::string content;
  LARGE_INTEGER size{};
  if (GetFileSizeEx(file.Get(), &size) && size.QuadPart > 0) {
    content.reserve(static_cast<std::size_t>(size.QuadPart));
  }
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(file.Get(), buffer, sizeof buffer, &got, nullptr)) {
      throw WindowsError(GetLastError(), "read " + path);
    }
    if (got == 0) {
      return content;
    }
    content.append(buffer, got);
  }
}

// Windows has no permission bits to give; new directories inherit their
// parent's access rules.
void CreateDirectories(const std::string& path, unsigned) {
  std::string clean = CleanPath(path);
  std::size_t volume = volumeLength(clean);
  std::size_t next = volume;
  while (next < clean.size() && clean[next] == '\\') {
    ++next;
  }
  while (next <= clean.size()) {
    std::size_t separator = clean.find('\\', next);
    std::size_t end = separator == std::string::npos ? clean.size() : separator;
    std::string prefix = clean.substr(0, end);
    next = end + 1;
    DWORD attributes = attributesOf(prefix);
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        throw SystemError(ENOTDIR, "mkdir " + prefix);
      }
      continue;
    }
    if (!CreateDirectoryW(Widen(prefix).c_str(), nullptr)) {
      DWORD error = GetLastError();
      // Someone else may have made it in the meantime.
      if (error == ERROR_ALREADY_EXISTS && isDirectory(prefix)) {
        continue;
      }
      if (error == ERROR_PATH_NOT_FOUND && attributesOf(directoryOf(prefix)) != INVALID_FILE_ATTRIBUTES &&
          !isDirectory(directoryOf(prefix))) {
        throw SystemError(ENOTDIR, "mkdir " + prefix);
      }
      throw WindowsError(error, "mkdir " + prefix);
    }
  }
}

// True when a regular disk file is at the path (through a link: where it
// leads), false when nothing is; anything else (a directory, a device, a pipe)
// is refused. Opened for its attributes only: no data is read or written.
bool regularFileOrNothing(const std::string& path) {
  KernelHandle file(CreateFileW(Widen(path).c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.Valid()) {
    DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) {
      return false;
    }
    throw WindowsError(error, "open " + path);
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (GetFileType(file.Get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(file.Get(), &information) ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    throw NotRegularFileError("write " + path);
  }
  return true;
}

// Windows has no permission bits: a new file inherits its directory's access
// rules, and a read-only file stays refused. Only a regular file, or nothing,
// is replaced.
void WriteFileAtomic(const std::string& path, std::string_view data, unsigned) {
  const std::string& target = path;
  if (regularFileOrNothing(target) && (attributesOf(target) & FILE_ATTRIBUTE_READONLY) != 0) {
    throw SystemError(EACCES, "open " + target);
  }
  // From here until the temporary file is renamed or removed.
  StopRequestHold hold;

  const std::string directory = directoryOf(target);
  const std::string base = baseOf(target);
  std::wstring temporaryName;
  KernelHandle file;
  for (unsigned attempt = 0; attempt < 100 && !file.Valid(); ++attempt) {
    unsigned long long tag = GetTickCount64() * 1103515245ull + GetCurrentProcessId() * 7919ull + attempt;
    temporaryName = Widen(JoinPath({directory, "." + base + ".tmp-" + std::to_string(tag % 1000000000ull)}));
    file.Reset(
        CreateFileW(temporaryName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid() && GetLastError() != ERROR_FILE_EXISTS) {
      throw WindowsError(GetLastError(), "open " + target);
    }
  }
  if (!file.Valid()) {
    throw SystemError(EEXIST, "open " + target);
  }
  TemporaryFile temporary(std::move(temporaryName), std::move(file));

  writeAllToHandle(temporary.handle(), data, target);
  if (!FlushFileBuffers(temporary.handle())) {
    throw WindowsError(GetLastError(), "sync " + target);
  }
  if (!temporary.close()) {
    throw WindowsError(GetLastError(), "write " + target);
  }
  if (!MoveFileExW(temporary.path().c_str(), Widen(target).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    throw WindowsError(GetLastError(), "rename " + target);
  }
  temporary.release();
}

// A replace holds its temporary file open without sharing until it renames
// it, so the deletion fails for a running one and that file stays. The tag
// may be any letters and digits, as the other systems' replaces write it.
void RemoveAbandonedTemporaryFiles(const std::string& path) {
  const std::string directory = directoryOf(path);
  const std::string prefix = "." + baseOf(path) + ".tmp-";
  WIN32_FIND_DATAW found{};
  FindHandle search(FindFirstFileW(Widen(JoinPath({directory, prefix + "*"})).c_str(), &found));
  if (!search.Valid()) {
    return;
  }
  std::vector<std::string> names;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      continue;
    }
    std::string name = Narrow(found.cFileName);
    std::string_view tag = std::string_view(name).substr(std::min(name.size(), prefix.size()));
    if (name.starts_with(prefix) && !tag.empty() &&
        std::all_of(tag.begin(), tag.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; })) {
      names.push_back(std::move(name));
    }
  } while (FindNextFileW(search.Get(), &found));
  for (const std::string& name : names) {
    DeleteFileW(Widen(JoinPath({directory, name})).c_str());
  }
}

// The file is opened, checked and deleted through one handle, so what is
// deleted is the very file whose type was checked. Through a link that handle
// is the file at the link's end; the link goes afterwards.
bool RemoveRegularFile(const std::string& path) {
  const std::wstring wide = Widen(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());  // of the entry itself, a link not followed
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      return false;
    }
    throw WindowsError(error, "remove " + path);
  }
  const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  KernelHandle file(CreateFileW(wide.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (file.Valid()) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileType(file.Get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(file.Get(), &information) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      throw NotRegularFileError("remove " + path);
    }
    FILE_DISPOSITION_INFO disposition{TRUE};  // its one member, named like a macro of windows.h
    if (!SetFileInformationByHandle(file.Get(), FileDispositionInfo, &disposition, sizeof disposition)) {
      throw WindowsError(GetLastError(), "remove " + path);
    }
    file.Reset();  // the file goes with its last handle
  } else {
    DWORD error = GetLastError();
    // A link that leads nowhere: only the link itself is left to delete.
    if (!link || (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)) {
      throw WindowsError(error, "remove " + path);
    }
  }
  if (link) {
    // A link to a directory is removed as a directory, without touching what it leads to.
    const bool removed =
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? RemoveDirectoryW(wide.c_str()) : DeleteFileW(wide.c_str());
    const DWORD error = removed ? ERROR_SUCCESS : GetLastError();
    if (error != ERROR_SUCCESS && error != ERROR_FILE_NOT_FOUND) {
      throw WindowsError(error, "remove " + path);
    }
  }
  return true;
}

// Both separators are accepted and a backslash is written; a volume name
// ("C:", "\\host\share") is kept as it is.
std::string CleanPath(std::string_view path) {
  if (path.empty()) {
    return ".";
  }
  const std::size_t volume = volumeLength(path);
  std::string result(path.substr(0, volume));
  for (char& c : result) {
    if (c == '/') {
      c = '\\';
    }
  }
  return result + CleanElements(path.substr(volume), "/\\", '\\');
}

std::string JoinPath(const std::vector<std::string_view>& elements) { return JoinElements(elements, '\\'); }

}  // namespace platform
