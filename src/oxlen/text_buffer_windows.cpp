/*
 * Makes room in a string ahead of an append of size bytes.
 */
#include "oxlen/text_buffer.h"

namespace oxlen {

void ReserveLargeText(std::string& text, std::size_t size) { text.reserve(text.size() + size); }

}  // namespace oxlen
