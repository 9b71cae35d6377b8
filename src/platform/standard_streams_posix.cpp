#include <unistd.h>

#include <cerrno>

#include "platform/files.h"
#include "platform/standard_streams.h"

namespace platform {

struct StandardStream::State {
  int Fd;
  std::string Name;
};

StandardStream::StandardStream(int fd, std::string name)
    : state_(std::make_unique<State>(State{fd, std::move(name)})) {}

StandardStream::~StandardStream() = default;

void StandardStream::Write(std::string_view text) { WriteAll(state_->Fd, text, state_->Name); }

void WriteUrgently(int fd, std::string_view text) noexcept {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

std::string ReadStandardInputLine() {
  std::string line;
  for (;;) {
    char byte = 0;
    // A byte at a time: what follows the line belongs to the next reader.
    const ssize_t got = ::read(STDIN_FILENO, &byte, 1);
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
