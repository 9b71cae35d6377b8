#include "platform/deadline.h"

#include <thread>

namespace platform {

namespace {

class SystemSteadyClock final : public Clock {
public:
  time_point now() const override { return std::chrono::steady_clock::now(); }
  void sleepUntil(time_point until) const override {
    // Some thread libraries (mingw-w64's) round the sleep down and wake early.
    while (now() < until) std::this_thread::sleep_until(until);
  }
};

}  // namespace

const Clock& SteadyClock() {
  // Holds no state: every deadline of the run may share it.
  static const SystemSteadyClock clock;
  return clock;
}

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
  auto now = clock_->now();
  return at_ > now ? at_ - now : Clock::duration::zero();
}

bool Deadline::waitFor(Clock::duration span) const {
  auto wake = Later(clock_->now(), span);
  if (wake < at_) {
    clock_->sleepUntil(wake);
    return true;
  }
  clock_->sleepUntil(at_);
  return false;
}

}  // namespace platform
