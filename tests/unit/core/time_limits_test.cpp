/*
 * Tests the time limit settings. parse_time_limit_pair reads a "warn,critical" pair of millisecond
 * counts from a variable's value and returns either the pair or an error text. read_time_limits
 * takes any of the three per-kind variables over the defaults and panics when one is malformed.
 * is_warn and is_critical compare a measured time against the thresholds of a test kind, and both
 * bounds count as reached.
 */
#include "core/time_limits.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "runner/panic.h"

namespace runner {
namespace {

using ParseResult = std::variant<TimeLimitPair, std::string>;

TEST(TimeLimitPair, ParsesAndRejectsValues) {
  const std::string name = "TEST_TIME_UNIT";
  const std::string comma =
      "Duration variable TEST_TIME_UNIT expected to have 2 numbers separated by comma, but got ";
  const std::string number =
      "Duration value in variable TEST_TIME_UNIT is expected to be a number, but got ";
  struct Case {
    const char* value;
    ParseResult expected;
  };
  // The error texts show where the value is split: "1,2,3" leaves "2,3" as the second number, ",5"
  // reports an empty first number, and a value with no comma is quoted whole. A warn time above
  // the critical time is rejected after both numbers have parsed.
  const Case cases[] = {
      {"500,2000", TimeLimitPair{Duration::from_millis(500), Duration::from_millis(2000)}},
      {"+7,+7", TimeLimitPair{Duration::from_millis(7), Duration::from_millis(7)}},
      {"500", comma + "500"},
      {"", comma},
      {",5", number},
      {"5,", number},
      {" 5,6", number + " 5"},
      {"1,2,3", number + "2,3"},
      {"-1,2", number + "-1"},
      {"2000,500", std::string("Test execution warn time should be less or equal to the critical time")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_time_limit_pair(name, c.value), c.expected) << "value: '" << c.value << "'";
  }
}

// The three variables are unset before and after each test, so values set with setenv never reach
// another test in the same process.
class TimeLimitsEnv : public ::testing::Test {
 protected:
  void SetUp() override { clear(); }
  void TearDown() override { clear(); }
  static void clear() {
    unsetenv("TEST_TIME_UNIT");
    unsetenv("TEST_TIME_INTEGRATION");
    unsetenv("TEST_TIME_DOCTEST");
  }
};

// Overriding the unit pair leaves integration and documentation at their defaults. An unknown kind
// falls back to 60 s warn and 120 s critical.
TEST_F(TimeLimitsEnv, DefaultsAndOneOverride) {
  setenv("TEST_TIME_UNIT", "500,2000", 1);
  TimeLimits limits = read_time_limits(true);
  EXPECT_TRUE(limits.enforce);
  EXPECT_EQ(limits.unit, (TimeLimitPair{Duration::from_millis(500), Duration::from_millis(2000)}));
  EXPECT_EQ(limits.integration, TimeLimits{}.integration);
  EXPECT_EQ(limits.documentation, TimeLimits{}.documentation);
  EXPECT_EQ(warn_time(limits, TestKind::unknown), (Duration{60, 0}));
  EXPECT_EQ(critical_time(limits, TestKind::unknown), (Duration{120, 0}));
}

// A malformed value is not returned as an error: read_time_limits panics with the same text the
// parser produces.
TEST_F(TimeLimitsEnv, MalformedSettingPanicsWithItsMessage) {
  setenv("TEST_TIME_INTEGRATION", "oops", 1);
  try {
    (void)read_time_limits(false);
    FAIL() << "expected a panic";
  } catch (const PanicException& e) {
    EXPECT_EQ(e.payload().message(),
              "Duration variable TEST_TIME_INTEGRATION expected to have 2 numbers separated by "
              "comma, but got oops");
  }
}

// With the defaults, integration warns from 500 ms and is critical from 1000 ms, and unit is
// critical from 100 ms. Each check is made exactly at the bound and just below it.
TEST(TimeLimitChecks, ThresholdsIncludeEquality) {
  TimeLimits limits;
  EXPECT_TRUE(is_warn(limits, TestKind::integration, Duration::from_millis(500)));
  EXPECT_FALSE(is_warn(limits, TestKind::integration, Duration::from_nanos(499'999'999)));
  EXPECT_TRUE(is_critical(limits, TestKind::integration, Duration::from_millis(1000)));
  EXPECT_FALSE(is_critical(limits, TestKind::integration, Duration::from_millis(999)));
  EXPECT_TRUE(is_critical(limits, TestKind::unit, Duration::from_millis(100)));
  EXPECT_FALSE(is_critical(limits, TestKind::unknown, Duration{119, 0}));
}

}  // namespace
}  // namespace runner
