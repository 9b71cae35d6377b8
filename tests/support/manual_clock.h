#pragma once

#include "platform/deadline.h"

namespace support {

// A clock that moves only when told to, or when somebody sleeps on it: a wait
// on it returns at once with the time moved on to its end.
class ManualClock final : public platform::Clock {
 public:
  TimePoint Now() const override { return now_; }
  void SleepUntil(TimePoint until) const override {
    if (until > now_) now_ = until;
  }
  void Advance(Duration span) { now_ += span; }

 private:
  // A fixed, arbitrary start well inside the clock's range.
  mutable TimePoint now_ = TimePoint(std::chrono::hours(24 * 365));
};

}  // namespace support
