// expect: a braced case of RUNNER_TEST_EACH does not initialise the parameter's type
// not: no matching function
#include <string>

#include "runner/runner.h"

struct Row {
  std::string text;
  int value;
};

int parse(const std::string& text);

RUNNER_TEST_EACH(reads, (const Row& row), {"0", 0}, {"12", 12.5}) {
  runner::assert_eq(parse(row.text), row.value);
}
