/*
 * Declares three checks of an add that throws on positive overflow: a plain sum, a call expected
 * to throw with "overflows", and an ignored sweep.
 */
#include <limits>
#include <stdexcept>

#include <runner/runner.h>

namespace {

int checked_add(int a, int b) {
  if (b > 0 && a > std::numeric_limits<int>::max() - b) throw std::overflow_error("add overflows");
  return a + b;
}

}  // namespace

RUNNER_TEST(adds_small_numbers) { runner::assert_eq(checked_add(2, 3), 5); }

RUNNER_TEST(rejects_overflow, runner::should_panic("overflows")) {
  checked_add(std::numeric_limits<int>::max(), 1);
}

RUNNER_TEST(exhaustive_sweep, runner::ignore("takes minutes; run with --ignored")) {
  for (int i = 0; i < 1000; ++i) runner::assert_eq(checked_add(i, -i), 0);
}
