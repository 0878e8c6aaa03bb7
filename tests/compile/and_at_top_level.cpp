// expect: cannot use && at its top level
// not: void expression|void value|[0-9]+ errors generated|error:.*error:
#include "runner/runner.h"

void check(int a, int b) {
  RUNNER_ASSERT(a == 1 && b == 2);
}
