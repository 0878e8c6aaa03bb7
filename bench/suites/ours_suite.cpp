// Our runner over a generated suite, built through the public API at run time.
#include <iostream>

#include "runner/embed.h"
#include "runner/runner.h"
#include "workload.h"

namespace {

std::vector<runner::TestCase> make_cases() {
  bench::Workload w = bench::workload_from_env();
  std::size_t n = w == bench::Workload::empty ? 2 : bench::count_from_env();
  std::vector<runner::TestCase> cases;
  cases.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    runner::TestBody body = runner::TestBody::dynamic_check([w]() {
      if (w == bench::Workload::cpu) {
        volatile std::uint64_t sink = bench::burn_cpu();
        (void)sink;
      } else if (w == bench::Workload::print) {
        std::cout << bench::kibibyte_line();
      }
      return runner::CheckResult::success();
    });
    cases.push_back(runner::make_dynamic_case(bench::check_name(i), std::move(body)));
  }
  return cases;
}

char** saved_argv;
int saved_argc;

void harness() {
  std::vector<std::string> args(saved_argv, saved_argv + saved_argc);
  runner::test_main(args, make_cases(), std::nullopt);
}

}  // namespace

int main(int argc, char** argv) {
  saved_argc = argc;
  saved_argv = argv;
  return runner::start(argc, argv, &harness);
}
