// expect: cannot use [|][|] at its top level
#include "runner/runner.h"

void check(bool a, bool b) {
  RUNNER_EXPECT(a || b);
}
