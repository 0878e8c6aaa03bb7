#pragma once

#include <string>

namespace test_support {

// Replaces thread ids, the source-tree path, and run and check times ("finished in 0.01s", "<0.002s>", "exec_time": 0.0012,
// time="0.001") with fixed placeholders so that reports can be compared byte for byte.
std::string mask_times(const std::string& text);

// Compares `actual` with tests/golden/<name>; with UPDATE_GOLDEN=1 in the environment the file
// is rewritten instead. Returns an empty string on a match, else a description of the difference.
std::string compare_golden(const std::string& name, const std::string& actual);

}  // namespace test_support

// Asserts that `actual` equals the golden file `name`.
#define EXPECT_GOLDEN(name, actual)                                              \
  do {                                                                           \
    std::string golden_diff_ = ::test_support::compare_golden((name), (actual)); \
    EXPECT_TRUE(golden_diff_.empty()) << golden_diff_;                           \
  } while (0)
