#pragma once

#include <string>
#include <string_view>

namespace platform {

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
