#include "platform/deadline.h"

#include <algorithm>
#include <thread>

namespace platform {

namespace {

class SystemSteadyClock final : public Clock {
 public:
  TimePoint Now() const override { return std::chrono::steady_clock::now(); }
  void SleepUntil(TimePoint until) const override {
    // Some thread libraries (mingw-w64's) round the sleep down and wake early.
    while (Now() < until) std::this_thread::sleep_until(until);
  }
  bool SleepUntilReady(TimePoint until, const Ready& ready) const override {
    for (;;) {
      const TimePoint now = Now();
      const Duration left = now < until ? until - now : Duration::zero();
      if (ready(left)) return true;
      if (left == Duration::zero()) return false;
    }
  }
};

}  // namespace

bool Clock::SleepUntilReady(TimePoint until, const Ready& ready) const {
  if (ready(Duration::zero())) return true;
  SleepUntil(until);
  return false;
}

const Clock& SteadyClock() {
  // Holds no state: every deadline of the run may share it.
  static const SystemSteadyClock clock;
  return clock;
}

Deadline::Clock::TimePoint Deadline::Later(Clock::TimePoint from, Clock::Duration span) {
  if (span > Clock::Duration::zero() && from > Clock::TimePoint::max() - span) return Clock::TimePoint::max();
  if (span < Clock::Duration::zero() && from < Clock::TimePoint::min() - span) return Clock::TimePoint::min();
  return from + span;
}

Deadline::Clock::Duration Deadline::Seconds(std::int64_t seconds) {
  using Span = Clock::Duration;
  constexpr std::int64_t most = std::chrono::duration_cast<std::chrono::seconds>(Span::max()).count();
  constexpr std::int64_t least = std::chrono::duration_cast<std::chrono::seconds>(Span::min()).count();
  if (seconds >= most) return Span::max();
  if (seconds <= least) return Span::min();
  return std::chrono::seconds(seconds);
}

Deadline::Clock::Duration Deadline::Remaining() const {
  // Compared first, so a deadline at the clock's very beginning cannot overflow.
  auto now = clock_->Now();
  return at_ > now ? at_ - now : Clock::Duration::zero();
}

bool Deadline::WaitForReady(Clock::Duration span, const Clock::Ready& ready) const {
  return clock_->SleepUntilReady(std::min(Later(clock_->Now(), span), at_), ready);
}

bool Deadline::WaitFor(Clock::Duration span) const {
  auto wake = Later(clock_->Now(), span);
  if (wake < at_) {
    clock_->SleepUntil(wake);
    return true;
  }
  clock_->SleepUntil(at_);
  return false;
}

}  // namespace platform
