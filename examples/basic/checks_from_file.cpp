// A main of one's own: one check per line of a file of cases, beside the declared checks.
// Each line of the file reads `<text> <expected sum of its digits>`.
#include <fstream>
#include <string>
#include <vector>

#include <runner/embed.h>
#include <runner/runner.h>

#ifndef CASES_FILE
#define CASES_FILE "digit_sums.txt"
#endif

namespace {

int digit_sum(const std::string& text) {
  int sum = 0;
  for (char c : text) sum += c - '0';
  return sum;
}

std::vector<runner::TestCase> checks_from(const std::string& path) {
  std::vector<runner::TestCase> checks;
  std::ifstream file(path);
  if (!file) {
    // A missing file is a failed check, not a silently smaller suite.
    checks.push_back(runner::make_dynamic_case(
        "digit_sum::cases_file", runner::TestBody::dynamic_check([path] {
          return runner::CheckResult::failure("cannot read " + path);
        })));
    return checks;
  }
  std::string text;
  int expected = 0;
  while (file >> text >> expected) {
    auto body = runner::TestBody::dynamic_check([text, expected] {
      runner::assert_eq(digit_sum(text), expected);
      return runner::CheckResult::success();
    });
    checks.push_back(runner::make_dynamic_case("digit_sum::" + text, std::move(body)));
  }
  return checks;
}

int saved_argc;
char** saved_argv;

void harness() {
  std::vector<runner::TestCase> checks = runner::declared_tests();  // RUNNER_TEST and friends
  for (runner::TestCase& c : checks_from(CASES_FILE)) checks.push_back(std::move(c));
  runner::test_main({saved_argv, saved_argv + saved_argc}, std::move(checks), std::nullopt);
}

}  // namespace

RUNNER_TEST(digit_sum_of_nothing_is_zero) { runner::assert_eq(digit_sum(""), 0); }

int main(int argc, char** argv) {
  saved_argc = argc;
  saved_argv = argv;
  return runner::start(argc, argv, harness);
}
