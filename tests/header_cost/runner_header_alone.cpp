// The suite header alone, compiled with the compiler listing every header it opens: none of the
// heavy standard headers may be among them (see tests/CMakeLists.txt).
#include <runner/runner.h>

RUNNER_TEST(adds) { RUNNER_EXPECT(1 + 1 == 2); }
