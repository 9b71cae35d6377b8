/*
 * Only reserves capacity; no paging advice is given to the system here.
 */
#include "platform/large_text.h"

namespace platform {

void ReserveLargeText(std::string& text, std::size_t size) { text.reserve(text.size() + size); }

}  // namespace platform
