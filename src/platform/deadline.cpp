#include "platform/deadline.h"

#include <thread>

namespace platform {

Deadline::Clock::time_point Deadline::Later(Clock::time_point from, Clock::duration span) {
  if (span > Clock::duration::zero() && from > Clock::time_point::max() - span) return Clock::time_point::max();
  if (span < Clock::duration::zero() && from < Clock::time_point::min() - span) return Clock::time_point::min();
  return from + span;
}

Deadline::Clock::duration Deadline::Seconds(std::int64_t seconds) {
  using Span = Clock::duration;
  constexpr std::int64_t most = std::chrono::duration_cast<std::chrono::seconds>(Span::max()).count();
  constexpr std::int64_t least = std::chrono::duration_cast<std::chrono::seconds>(Span::min()).count();
  if (seconds >= most) return Span::max();
  if (seconds <= least) return Span::min();
  return std::chrono::seconds(seconds);
}

Deadline::Clock::duration Deadline::remaining() const {
  // Compared first, so a deadline at the clock's very beginning cannot overflow.
  auto now = Clock::now();
  return at_ > now ? at_ - now : Clock::duration::zero();
}

bool Deadline::waitFor(Clock::duration span) const {
  auto wake = Later(Clock::now(), span);
  if (wake < at_) {
    std::this_thread::sleep_until(wake);
    return true;
  }
  std::this_thread::sleep_until(at_);
  return false;
}

}  // namespace platform
