/*
 * Checks that a wait in whole seconds maps onto steady_clock without overflowing. A count the
 * clock's duration cannot hold becomes its longest duration, and a deadline past the clock's range
 * becomes its last time point.
 */
#include "core/clock_wait.h"

#include <gtest/gtest.h>

namespace runner {
namespace {

using Clock = std::chrono::steady_clock;

TEST(ClockWait, SecondsPastTheClockBecomeItsLongestWait) {
  EXPECT_EQ(clock_wait(5), std::chrono::seconds(5));
  // 9e9 seconds is expected to still fit, while 1e10 and above are clamped.
  EXPECT_EQ(clock_wait(9'000'000'000), std::chrono::seconds(9'000'000'000));
  for (std::uint64_t seconds : {10'000'000'000ull, 18'446'744'073'709'551'615ull}) {
    EXPECT_EQ(clock_wait(seconds), Clock::duration::max()) << seconds;
  }
}

TEST(ClockWait, DeadlinePastTheClockIsItsLastInstant) {
  const Clock::time_point now = Clock::now();
  EXPECT_EQ(wait_deadline(now, std::chrono::seconds(5)), now + std::chrono::seconds(5));
  EXPECT_EQ(wait_deadline(now, Clock::duration::max()), Clock::time_point::max());
  // Adding the clamped maximum to now would overflow, yet the deadline must still come after now.
  EXPECT_GT(wait_deadline(now, clock_wait(10'000'000'000)), now);
}

}  // namespace
}  // namespace runner
