// Benchmark figures as the console reports and the log file print them.
#include <gtest/gtest.h>

#include <limits>

#include "core/outcome.h"

namespace runner {
namespace {

// Each case pairs the four figures with the exact text the summary must produce.
TEST(MeasurementSummary, WholeNanosecondsWithThousandsSeparators) {
  struct Case {
    BenchSamples samples;
    const char* text;
  };
  // Times round to the nearest whole nanosecond, so 999.5 gives 1,000 and 0.49 gives 0. NaN and
  // negative values show as 0, while infinity and 1e300 stop at the largest 64-bit value. A
  // nonzero fourth figure adds the MiB/s part.
  const Case cases[] = {
      {{78.64743041992188, 255.06829833984375, 0, 0}, "79 ns/iter (+/- 255)"},
      {{1234.4, 56.5, 0, 0}, "1,234 ns/iter (+/- 57)"},
      {{999.5, 0.49, 0, 0}, "1,000 ns/iter (+/- 0)"},
      {{0.3, 0.2, 0, 0}, "0 ns/iter (+/- 0)"},
      {{1234567890123.0, 100000, 0, 0}, "1,234,567,890,123 ns/iter (+/- 100,000)"},
      {{512, 3, 0, 2048}, "512 ns/iter (+/- 3) = 2,048 MiB/s"},
      {{512, 3, 0, 18446744073709551615u},
       "512 ns/iter (+/- 3) = 18,446,744,073,709,551,615 MiB/s"},
      {{std::numeric_limits<double>::quiet_NaN(), -4, 0, 0}, "0 ns/iter (+/- 0)"},
      {{std::numeric_limits<double>::infinity(), 1e300, 0, 0},
       "18,446,744,073,709,551,615 ns/iter (+/- 18,446,744,073,709,551,615)"},
  };
  for (const Case& c : cases) {
    // The median is streamed so that a failure names its case.
    EXPECT_EQ(measurement_summary(c.samples), c.text) << c.samples.median;
  }
}

}  // namespace
}  // namespace runner
