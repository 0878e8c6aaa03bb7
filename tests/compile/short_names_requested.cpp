// expect: ^$
// Short names on request, every assertion family, and the shapes that must compile quietly:
// mixed signedness, an `else` after a macro, braces with commas, a streamed note.
#define RUNNER_SHORT_NAMES
#include <stdexcept>
#include <string>
#include <vector>

#include "runner/runner.h"

void check(std::size_t n, int expected, const std::vector<int>& v, const char* name) {
  if (n > 0)
    ASSERT(n == expected) << "n is " << n;
  else
    EXPECT(v.empty());
  RUNNER_EXPECT(v == std::vector{1, 2});
  RUNNER_EXPECT(name == std::string("x"));
  RUNNER_EXPECT((n > 0 && expected < 0));
  RUNNER_EXPECT(1.0 / 3 != runner::approx(0.3).margin(0.01).epsilon(0));
  ASSERT_THROWS(std::stoi(name));
  EXPECT_THROWS_AS(std::stoi(name), std::invalid_argument);
  EXPECT_THROWS_WITH(std::stoi(name), "stoi") << "while parsing";
  ASSERT_NOTHROW(std::vector<int>(n));
}
