// A suite organised with namespaces, a fixture, a table of cases and a list of types.
#include <map>
#include <string>
#include <vector>

#include <runner/runner.h>

namespace text {

// Named text::trims_spaces.
RUNNER_TEST(trims_spaces) {
  std::string s = "  word ";
  s.erase(0, s.find_first_not_of(' '));
  s.erase(s.find_last_not_of(' ') + 1);
  runner::assert_eq(s, std::string("word"));
}

struct Dictionary {
  Dictionary() { words = {{"one", 1}, {"two", 2}}; }
  std::map<std::string, int> words;
};

// Named text::Dictionary::finds_known_words; each check gets a dictionary of its own.
RUNNER_TEST_F(Dictionary, finds_known_words) { runner::assert_eq(words.at("two"), 2); }

// One check per case: text::counts_letters::"a", ..., text::counts_letters::two_words.
RUNNER_TEST_EACH(counts_letters, (const std::string& word), "a", "ab", "abc",
                 runner::labelled("two_words", "ab cd")) {
  runner::assert_true(!word.empty() && word.size() <= 5);
}

// One check per type: text::starts_empty::string, text::starts_empty::vector<char>.
RUNNER_TEST_TYPED(starts_empty, Text, std::string, std::vector<char>) {
  runner::assert_true(Text{}.empty());
}

}  // namespace text
