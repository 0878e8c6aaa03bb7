// expect: ^$
// Shapes a user writes on day one that must compile without a word: template commas in the
// expression of an exception assertion, and sizes compared with plain int literals.
#include <optional>
#include <stdexcept>
#include <vector>

#include "runner/runner.h"

template <class K, class V>
struct Cache {
  explicit Cache(int capacity) {
    if (capacity == 0) throw std::invalid_argument("capacity 0");
  }
};

void check(const std::vector<int>& v, std::optional<int> o) {
  RUNNER_ASSERT_THROWS_AS(Cache<int, int>(0), std::invalid_argument);
  RUNNER_EXPECT_THROWS_WITH(Cache<int, int>(0), "capacity");
  RUNNER_EXPECT_NOTHROW(Cache<int, int>(1));
  runner::assert_eq(v.size(), 3);
  runner::assert_ne(v.size(), -1);
  RUNNER_EXPECT(v.size() == 3);
  RUNNER_EXPECT(-1 < v.size());
  RUNNER_EXPECT(o == std::nullopt);
}
