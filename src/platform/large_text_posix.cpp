#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include "platform/large_text.h"

namespace platform {

namespace {

// Below this, page faults cost too little to matter.
constexpr std::size_t kAdviceThreshold = 16 * 1024 * 1024;

}  // namespace

void ReserveLargeText(std::string& text, std::size_t size) {
  text.reserve(text.size() + size);
  if (size < kAdviceThreshold) return;
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<std::uintptr_t>(text.data() + text.size());
  const std::uintptr_t first = (begin + page - 1) / page * page;
  const std::uintptr_t last = (begin + size) / page * page;
  if (last <= first) return;
  // Only whole pages inside the string's own allocation are touched. Both are
  // hints: a system without them simply takes the faults later.
#ifdef MADV_HUGEPAGE
  madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
  madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#endif
}

}  // namespace platform
