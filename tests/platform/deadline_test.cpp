#include <gtest/gtest.h>

#include <cstdint>

#include "platform/deadline.h"
#include "support/manual_clock.h"

namespace platform {
namespace {

using std::chrono::milliseconds;

TEST(DeadlineTest, WaitEndsAtTheDeadlineOrAfterTheSpan) {
  Deadline soon(milliseconds(20));
  EXPECT_FALSE(soon.waitFor(std::chrono::seconds(30)));
  EXPECT_TRUE(soon.expired());
  EXPECT_EQ(soon.remaining(), Deadline::Clock::duration::zero());

  Deadline distant(std::chrono::seconds(30));
  EXPECT_TRUE(distant.waitFor(milliseconds(1)));
  EXPECT_FALSE(distant.expired());
  EXPECT_GT(distant.remaining(), std::chrono::seconds(20));

  EXPECT_FALSE(Deadline(milliseconds(-5)).waitFor(milliseconds(1)));

  // Spans the clock cannot add stay at its end rather than wrapping round.
  Deadline endless(Deadline::Clock::duration::max());
  EXPECT_FALSE(endless.expired());
  EXPECT_TRUE(endless.waitFor(milliseconds(1)));
  EXPECT_TRUE(Deadline(Deadline::Clock::duration::min()).expired());
  EXPECT_EQ(Deadline(Deadline::Clock::duration::min()).remaining(), Deadline::Clock::duration::zero());

  // Whole seconds beyond what the span can count are held at its limits.
  EXPECT_EQ(Deadline::Seconds(600), std::chrono::seconds(600));
  EXPECT_EQ(Deadline::Seconds(INT64_MAX), Deadline::Clock::duration::max());
  EXPECT_EQ(Deadline::Seconds(9'300'000'000), Deadline::Clock::duration::max());
  EXPECT_EQ(Deadline::Seconds(INT64_MIN), Deadline::Clock::duration::min());
  EXPECT_FALSE(Deadline(Deadline::Seconds(INT64_MAX)).expired());
}

TEST(DeadlineTest, ATestClockEndsWaitsWithoutSleeping) {
  support::ManualClock clock;
  const auto start = clock.now();
  Deadline deadline(std::chrono::seconds(10), clock);
  EXPECT_TRUE(deadline.waitFor(std::chrono::seconds(4)));
  EXPECT_EQ(clock.now() - start, std::chrono::seconds(4));
  EXPECT_EQ(deadline.remaining(), std::chrono::seconds(6));
  EXPECT_FALSE(deadline.waitFor(std::chrono::seconds(30)));
  EXPECT_EQ(clock.now() - start, std::chrono::seconds(10));
  EXPECT_TRUE(deadline.expired());

  // Saturating on a clock of its own as on the real one.
  Deadline endless(Deadline::Clock::duration::max(), clock);
  EXPECT_TRUE(endless.waitFor(Deadline::Clock::duration::max() / 2));
  EXPECT_FALSE(endless.expired());
}

}  // namespace
}  // namespace platform
