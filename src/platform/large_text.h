#pragma once

#include <cstddef>
#include <string>

namespace platform {

// Reserves room for size more bytes at the end of text. For a large
// reservation it asks the system to back the memory with large pages and to
// provide it at once: filling hundreds of megabytes page by page costs more
// than encoding them.
void ReserveLargeText(std::string& text, std::size_t size);

}  // namespace platform
