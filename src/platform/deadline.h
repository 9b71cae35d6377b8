#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

namespace platform {

// The cause text of every failure that a passed deadline brings about.
inline constexpr std::string_view DeadlineExceededText = "context deadline exceeded";

// A point in monotonic time after which a command stops waiting for the
// service: requests in flight are cut short and the polling wait ends.
class Deadline {
public:
  using Clock = std::chrono::steady_clock;

  // A deadline the given span from now; a negative span is already expired.
  // A span beyond what the clock can count means no deadline in practice.
  explicit Deadline(Clock::duration span) : at_(Later(Clock::now(), span)) {}
  // What is left, never negative.
  Clock::duration remaining() const;
  bool expired() const { return Clock::now() >= at_; }

  // Sleeps for span, or until the deadline if that comes first. Returns true
  // when the whole span passed before the deadline, false when the deadline
  // ended the wait (or had already passed).
  bool waitFor(Clock::duration span) const;

  // from + span, held at the clock's end instead of overflowing.
  static Clock::time_point Later(Clock::time_point from, Clock::duration span);

  // Whole seconds as a clock span, held at the span's limit instead of
  // overflowing (about 292 years: never reached in practice).
  static Clock::duration Seconds(std::int64_t seconds);

private:
  Clock::time_point at_;
};

}  // namespace platform
