#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string_view>

namespace platform {

// The cause text of every failure that a passed deadline brings about.
inline constexpr std::string_view DeadlineExceededText = "context deadline exceeded";

// The monotonic time that deadlines are measured in. The program uses
// SteadyClock; tests pass one of their own, so that waits end without
// anybody sleeping.
class Clock {
 public:
  using Duration = std::chrono::steady_clock::duration;
  using TimePoint = std::chrono::steady_clock::time_point;

  virtual ~Clock() = default;
  virtual TimePoint Now() const = 0;
  // Returns once Now() has reached until.
  virtual void SleepUntil(TimePoint until) const = 0;

  // Asked whether what a wait is for has come (a child's output, its end),
  // with the longest real time the answer may take to block for; zero means
  // only look.
  using Ready = std::function<bool(Duration block)>;

  // Returns true as soon as ready says so, false once Now() has reached until
  // without it. The system's clock lets ready block for what is left; this
  // default, for a clock that moves only when slept on, looks once and then
  // sleeps until until.
  virtual bool SleepUntilReady(TimePoint until, const Ready& ready) const;
};

// The system's monotonic clock.
const Clock& SteadyClock();

// A point in monotonic time after which a command stops waiting for the
// service: requests in flight are cut short and the polling wait ends.
class Deadline {
 public:
  using Clock = platform::Clock;

  // A deadline the given span from now; a negative span is already expired.
  // A span beyond what the clock can count means no deadline in practice.
  // The clock must outlive the deadline.
  explicit Deadline(Clock::Duration span, const Clock& clock = SteadyClock())
      : clock_(&clock), at_(Later(clock.Now(), span)) {}
  // What is left, never negative.
  Clock::Duration Remaining() const;
  bool Expired() const { return clock_->Now() >= at_; }

  // Sleeps for span, or until the deadline if that comes first. Returns true
  // when the whole span passed before the deadline, false when the deadline
  // ended the wait (or had already passed).
  bool WaitFor(Clock::Duration span) const;

  // Waits like WaitFor, but ends as soon as ready says that what it waits
  // for has come: returns true then, false when the span or the deadline
  // ended the wait first.
  bool WaitForReady(Clock::Duration span, const Clock::Ready& ready) const;

  // from + span, held at the clock's end instead of overflowing.
  static Clock::TimePoint Later(Clock::TimePoint from, Clock::Duration span);

  // Whole seconds as a clock span, held at the span's limit instead of
  // overflowing (about 292 years: never reached in practice).
  static Clock::Duration Seconds(std::int64_t seconds);

 private:
  const Clock* clock_;
  Clock::TimePoint at_;
};

}  // namespace platform
