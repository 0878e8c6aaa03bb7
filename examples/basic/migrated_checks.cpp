// What a suite brought over from another framework writes: context with failures, skipping at
// run time, SetUp/TearDown fixtures, matchers and run-wide set-up.
#include <runner/runner.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {
std::vector<std::string> shared_words;
}  // namespace

// Once per run, before the first check and after the last.
RUNNER_BEFORE_ALL(load_words) {
  shared_words = {"alpha", "beta", "gamma"};
}
RUNNER_AFTER_ALL(forget_words) {
  shared_words.clear();
}

namespace migrated {

// A failure inside the loop would list "word 1 of 3" and `word := "beta"`.
RUNNER_TEST(words_are_lower_case) {
  for (std::size_t i = 0; i < shared_words.size(); ++i) {
    const std::string& word = shared_words[i];
    RUNNER_INFO("word " << i << " of " << shared_words.size());
    RUNNER_CAPTURE(word);
    for (char c : word) RUNNER_EXPECT_THAT(c, all_of(ge('a'), le('z')));
  }
}

// Reported as "ignored, set EXAMPLE_NETWORK to run it" unless the variable is set.
RUNNER_TEST(reaches_the_network) {
  if (std::getenv("EXAMPLE_NETWORK") == nullptr) runner::skip("set EXAMPLE_NETWORK to run it");
  runner::assert_true(true);
}

class Inventory {
 protected:
  void SetUp() { items = {"bolt", "nut"}; }
  void TearDown() { items.clear(); }
  std::vector<std::string> items;
};

RUNNER_TEST_F(Inventory, starts_with_two_items) {
  runner::assert_eq(items.size(), 2);
}

// The body runs once per leaf; `words` is made afresh for each.
RUNNER_TEST(sections_share_their_set_up) {
  std::vector<std::string> words = shared_words;
  RUNNER_SECTION("adding") {
    words.push_back("delta");
    runner::assert_eq(words.size(), 4);
  }
  RUNNER_SECTION("removing") {
    words.pop_back();
    runner::assert_eq(words.size(), 2);
  }
}

// The statement runs in the program started again for this one check and statement.
RUNNER_TEST(aborts_on_a_broken_invariant) {
  RUNNER_EXPECT_DEATH(
      {
        std::fputs("invariant broken\n", stderr);
        std::abort();
      },
      "invariant broken");
}

RUNNER_TEST(matchers_read_like_the_intent) {
  using namespace runner::matchers;
  RUNNER_EXPECT_THAT(shared_words, elements_are("alpha", starts_with("b"), has_substr("mm")));
  RUNNER_EXPECT_THAT(shared_words, each(size_is(ge(4))));
  RUNNER_ASSERT_THAT(std::optional<int>(7), has_value(any_of(7, 8)));
}

}  // namespace migrated
