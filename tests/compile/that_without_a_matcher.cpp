// expect: give the value and then a matcher
#include "runner/runner.h"

void check(int value) {
  RUNNER_EXPECT_THAT(value);
}
