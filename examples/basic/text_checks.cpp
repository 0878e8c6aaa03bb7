/*
 * Declares one check joining three strings, which prints the result, and one benchmark of
 * appending sixteen characters to a string.
 */
#include <string>

#include <runner/runner.h>

RUNNER_TEST(joins_words) {
  std::string joined = std::string("attack") + "_" + "height";
  runner::print("joined: " + joined + "\n");  // shown only when the check fails
  runner::assert_eq(joined, std::string("attack_height"));
}

RUNNER_BENCH(concatenates_quickly) {
  b.iter([] {
    std::string s = "a";
    for (int i = 0; i < 16; ++i) s += "b";
    runner::black_box(s);
  });
}
