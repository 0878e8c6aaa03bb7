// expect: neither a matcher nor a value that == compares with the value
// not: operator==
#include <string>

#include "runner/runner.h"

void check(const std::string& text) {
  RUNNER_ASSERT_THAT(text, 3);
}
