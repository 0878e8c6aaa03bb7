// expect: cannot use < at its top level
#include "runner/runner.h"

void check(int a, int b, int c) {
  RUNNER_ASSERT(a < b < c);
}
