// expect: this matcher does not fit the value
// not: operator==
#include "runner/runner.h"

struct IsEven {
  bool matches(int value) const { return value % 2 == 0; }
};

void check(int value) {
  RUNNER_ASSERT_THAT(value, IsEven{});
}
