// expect: (EXPECT[^ ]* was not declared|undeclared identifier .EXPECT.)
#include "runner/runner.h"

void check(int x) {
  EXPECT(x > 0);
}
