/*
 * Checks the text forms of a Duration kept as whole seconds plus nanoseconds. Check times round to
 * three decimals and run times to two, while the seconds form keeps every digit needed and drops
 * trailing zeros. Also checks the plain number formatter and the ordering of durations.
 */
#include "core/duration.h"

#include <gtest/gtest.h>

namespace runner {
namespace {

TEST(DurationForms, CheckRunAndSecondsForms) {
  struct Case {
    Duration d;
    const char* check;
    const char* run;
    const char* seconds;
  };
  // 1.9996 s rounds up to 2.000 and 2.00, carrying into the seconds, while 1.5 ms shows as 0.002
  // at three decimals but 0.00 at two.
  const Case cases[] = {
      {Duration::from_nanos(12'300'000), "0.012s", "0.01s", "0.0123"},
      {Duration{2, 0}, "2.000s", "2.00s", "2"},
      {Duration::from_nanos(50'000'000), "0.050s", "0.05s", "0.05"},
      {Duration::from_nanos(1'500'000), "0.002s", "0.00s", "0.0015"},
      {Duration::from_nanos(1'000), "0.000s", "0.00s", "0.000001"},
      {Duration::from_nanos(500'000'000), "0.500s", "0.50s", "0.5"},
      {Duration{0, 0}, "0.000s", "0.00s", "0"},
      {Duration{1, 999'600'000}, "2.000s", "2.00s", "1.9996"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_check_time(c.d), c.check) << c.seconds;
    EXPECT_EQ(format_run_time(c.d), c.run) << c.seconds;
    EXPECT_EQ(format_seconds(c.d), c.seconds);
  }
}

TEST(DurationForms, NumberFormNeverUsesAnExponent) {
  // Both very large and very small values are written out in full digits, with no scientific
  // notation.
  EXPECT_EQ(format_number(1e21), "1000000000000000000000");
  EXPECT_EQ(format_number(1e-7), "0.0000001");
  EXPECT_EQ(format_number(0.25), "0.25");
}

TEST(Duration, ComparesBySecondsThenNanos) {
  // Nanoseconds break ties only within the same second, so 999999999 ns still sorts below one
  // whole second.
  EXPECT_LT((Duration{0, 999'999'999}), (Duration{1, 0}));
  EXPECT_EQ(Duration::from_millis(1500), (Duration{1, 500'000'000}));
}

}  // namespace
}  // namespace runner
