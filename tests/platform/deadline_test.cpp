#include "platform/deadline.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "support/manual_clock.h"

namespace platform {
namespace {

using std::chrono::milliseconds;

TEST(DeadlineTest, WaitEndsAtTheDeadlineOrAfterTheSpan) {
  Deadline soon(milliseconds(20));
  EXPECT_FALSE(soon.WaitFor(std::chrono::seconds(30)));
  EXPECT_TRUE(soon.Expired());
  EXPECT_EQ(soon.Remaining(), Deadline::Clock::Duration::zero());

  Deadline distant(std::chrono::seconds(30));
  EXPECT_TRUE(distant.WaitFor(milliseconds(1)));
  EXPECT_FALSE(distant.Expired());
  EXPECT_GT(distant.Remaining(), std::chrono::seconds(20));

  EXPECT_FALSE(Deadline(milliseconds(-5)).WaitFor(milliseconds(1)));

  // Spans the clock cannot add stay at its end rather than wrapping round.
  Deadline endless(Deadline::Clock::Duration::max());
  EXPECT_FALSE(endless.Expired());
  EXPECT_TRUE(endless.WaitFor(milliseconds(1)));
  EXPECT_TRUE(Deadline(Deadline::Clock::Duration::min()).Expired());
  EXPECT_EQ(Deadline(Deadline::Clock::Duration::min()).Remaining(), Deadline::Clock::Duration::zero());

  // Whole seconds beyond what the span can count are held at its limits.
  EXPECT_EQ(Deadline::Seconds(600), std::chrono::seconds(600));
  EXPECT_EQ(Deadline::Seconds(INT64_MAX), Deadline::Clock::Duration::max());
  EXPECT_EQ(Deadline::Seconds(9'300'000'000), Deadline::Clock::Duration::max());
  EXPECT_EQ(Deadline::Seconds(INT64_MIN), Deadline::Clock::Duration::min());
  EXPECT_FALSE(Deadline(Deadline::Seconds(INT64_MAX)).Expired());
}

TEST(DeadlineTest, ATestClockEndsWaitsWithoutSleeping) {
  support::ManualClock clock;
  const auto start = clock.Now();
  Deadline deadline(std::chrono::seconds(10), clock);
  EXPECT_TRUE(deadline.WaitFor(std::chrono::seconds(4)));
  EXPECT_EQ(clock.Now() - start, std::chrono::seconds(4));
  EXPECT_EQ(deadline.Remaining(), std::chrono::seconds(6));
  EXPECT_FALSE(deadline.WaitFor(std::chrono::seconds(30)));
  EXPECT_EQ(clock.Now() - start, std::chrono::seconds(10));
  EXPECT_TRUE(deadline.Expired());

  // Saturating on a clock of its own as on the real one.
  Deadline endless(Deadline::Clock::Duration::max(), clock);
  EXPECT_TRUE(endless.WaitFor(Deadline::Clock::Duration::max() / 2));
  EXPECT_FALSE(endless.Expired());
}

}  // namespace
}  // namespace platform
