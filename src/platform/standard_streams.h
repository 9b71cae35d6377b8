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

// Writes all of text to the open descriptor fd (1 or 2) without allocating
// memory and without throwing; a refusal ends the write. For the last word
// of a run whose memory ran out.
void WriteUrgently(int fd, std::string_view text) noexcept;

// One line of standard input: the bytes up to the first line feed or the end
// of the input, without the line feed and a carriage return before it. Reads
// no byte past the line feed, so the rest stays for whoever reads next.
// Throws std::system_error ("read standard input: ...") when reading fails.
std::string ReadStandardInputLine();

}  // namespace platform
