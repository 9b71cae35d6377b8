#include "fake/stream.h"

#include <sys/socket.h>
#include <sys/types.h>

#include <cerrno>

namespace fake {

std::size_t SocketStream::Read(char* data, std::size_t size) {
  for (;;) {
    const ssize_t n = ::recv(fd_, data, size, 0);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return 0;
  }
}

bool SocketStream::Write(std::string_view data) {
  while (!data.empty()) {
    // MSG_NOSIGNAL: a peer that went away must not raise SIGPIPE in the host process.
    const ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void SocketStream::EndWriting() { ::shutdown(fd_, SHUT_WR); }

}  // namespace fake
