// expect: has a comma at its top level
#include "runner/runner.h"

void check(int x) {
  RUNNER_ASSERT(x > 0, "x must be positive");
}
