#include <windows.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "platform/files.h"
#include "platform/standard_streams.h"
#include "platform/system_error_windows.h"
#include "platform/wide_text_windows.h"

namespace platform {

namespace {

// The console behind fd, or nothing when fd is a pipe, a file or closed.
HANDLE consoleOf(int fd) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) ? handle : nullptr;
}

// In calls of a bounded size (large ones fail on older systems), never
// between the two halves of a surrogate pair.
bool writeConsole(HANDLE console, std::wstring_view text) {
  constexpr std::size_t most = 8192;
  while (!text.empty()) {
    std::size_t size = std::min(text.size(), most);
    if (size < text.size() && IS_HIGH_SURROGATE(text[size - 1])) --size;
    DWORD written = 0;
    if (!WriteConsoleW(console, text.data(), static_cast<DWORD>(size), &written, nullptr) || written == 0) {
      return false;
    }
    text.remove_prefix(written);
  }
  return true;
}

}  // namespace

struct StandardStream::State {
  int Fd;
  std::string Name;
  HANDLE Console;  // not owned: the process's own standard handle
  PieceWidener Widener;
};

StandardStream::StandardStream(int fd, std::string name)
    : state_(std::make_unique<State>(State{fd, std::move(name), consoleOf(fd), PieceWidener()})) {}

StandardStream::~StandardStream() {
  if (state_->Console != nullptr) writeConsole(state_->Console, state_->Widener.Finish());
}

void StandardStream::Write(std::string_view text) {
  if (state_->Console == nullptr) {
    WriteAll(state_->Fd, text, state_->Name);
  } else if (!writeConsole(state_->Console, state_->Widener.Next(text))) {
    throw WindowsError(GetLastError(), "write " + state_->Name);
  }
}

void WriteUrgently(int fd, std::string_view text) noexcept {
  while (!text.empty()) {
    const unsigned chunk = static_cast<unsigned>(text.size() < INT_MAX ? text.size() : INT_MAX);
    const int written = ::_write(fd, text.data(), chunk);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

std::string ReadStandardInputLine() {
  constexpr int standardInput = 0;
  std::string line;
  for (;;) {
    char byte = 0;
    // A byte at a time: what follows the line belongs to the next reader.
    const int got = ::_read(standardInput, &byte, 1);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw SystemError(errno, "read standard input");
    }
    if (got == 0 || byte == '\n') break;
    line += byte;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace platform
