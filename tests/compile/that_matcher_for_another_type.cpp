// expect: this matcher does not fit the value
// not: operator==
#include <string>

#include "runner/runner.h"

struct NamesAFile {
  bool matches(const std::string& path) const { return !path.empty(); }
  std::string describe() const { return "a file name"; }
};

void check(int value) {
  RUNNER_EXPECT_THAT(value, NamesAFile{});
}
