// expect: cannot use && at its top level
#include "runner/runner.h"

void check(int a, int b) {
  RUNNER_ASSERT(a == 1 && b == 2);
}
