#pragma once

#include <string>

namespace test_support {

// Replaces thread ids, the source-tree path, and run and check times ("finished in 0.01s", "<0.002s>", "exec_time": 0.0012,
// time="0.001") with fixed placeholders so that reports can be compared byte for byte.
std::string mask_times(const std::string& text);

// Source locations are compared by file and line only under clang, which counts the column of a
// call from where g++ does not; under g++ the text is returned as it is.
std::string same_columns(const std::string& text);

// A function of an unnamed namespace is compared by its own name only under clang, whose builds
// name it from the symbol table ("(anonymous namespace)::give_up(char const*)") where g++'s
// debug information says "give_up"; under g++ the text is returned as it is.
std::string same_function_names(const std::string& text);

// A unified diff (3 lines of context) that turns `expected` into `actual`, with headers naming
// them; empty when they are equal. A last line without a newline is marked as such.
std::string unified_diff(const std::string& expected, const std::string& actual,
                         const std::string& expected_name, const std::string& actual_name);

// Compares `actual` with tests/golden/<name>; with UPDATE_GOLDEN=1 in the environment the file
// is rewritten instead. Returns an empty string on a match, else a unified diff.
std::string compare_golden(const std::string& name, const std::string& actual);

}  // namespace test_support

// Asserts that `actual` equals the golden file `name`.
#define EXPECT_GOLDEN(name, actual)                                              \
  do {                                                                           \
    std::string golden_diff_ = ::test_support::compare_golden((name), (actual)); \
    EXPECT_TRUE(golden_diff_.empty()) << golden_diff_;                           \
  } while (0)
