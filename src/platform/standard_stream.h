#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace platform {

// One of this process's standard streams written to (1 output, 2 error). The
// text is UTF-8 and reaches a pipe or a file byte for byte; a Windows console,
// which would read the bytes in its own code page, gets the characters they
// stand for.
class StandardStream {
 public:
  // name says what fd is in error texts ("write <name>: ...").
  StandardStream(int fd, std::string name);
  StandardStream(const StandardStream&) = delete;
  StandardStream& operator=(const StandardStream&) = delete;
  // Writes the start of a character that a last write cut off, as U+FFFD.
  ~StandardStream();

  // Writes all of text. Throws std::system_error when the stream refuses it.
  void Write(std::string_view text);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform
