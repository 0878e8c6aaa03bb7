// Our runner over a generated suite, built through the public API at run time.
#include <cstdlib>
#include <iostream>

#include "runner/embed.h"
#include "runner/runner.h"
#include "workload.h"

namespace {

// One check of BENCH_N passing assertions.
runner::CheckResult assertions() {
  // Kind and count are read from the environment each time the check runs.
  const bench::AssertKind kind = bench::assert_kind_from_env();
  const std::size_t n = bench::count_from_env();
  bench::AssertOperands& op = bench::assert_operands();
  for (std::size_t i = 0; i < n; ++i) {
    bench::forget_operands();
    switch (kind) {
      case bench::AssertKind::expect_int:
#if defined(RUNNER_EXPECT)
        RUNNER_EXPECT(op.ints[0] == op.ints[1]);
        break;
#else
        // Without RUNNER_EXPECT, the process exits with status 3 at the first expect assertion and
        // never reports the check.
        std::exit(3);  // built before the expression assertions existed
#endif
      case bench::AssertKind::expect_text:
#if defined(RUNNER_EXPECT)
        RUNNER_EXPECT(op.texts[0] == op.texts[1]);
        break;
#else
        std::exit(3);
#endif
      case bench::AssertKind::eq_int:
        // The equality-function kinds are not guarded, so they run in every build.
        runner::assert_eq(op.ints[0], op.ints[1]);
        break;
      case bench::AssertKind::eq_text:
        runner::assert_eq(op.texts[0], op.texts[1]);
        break;
    }
  }
  return runner::CheckResult::success();
}

std::vector<runner::TestCase> make_cases() {
  bench::Workload w = bench::workload_from_env();
  if (w == bench::Workload::assertions) {
    std::vector<runner::TestCase> cases;
    // The assert workload is a single check whatever BENCH_N is, because BENCH_N counts its
    // assertions instead.
    cases.push_back(runner::make_dynamic_case("assertions", runner::TestBody::dynamic_check(&assertions)));
    return cases;
  }
  // The empty workload makes two checks, as the GoogleTest suite does.
  std::size_t n = w == bench::Workload::empty ? 2 : bench::count_from_env();
  const std::size_t print_kib = bench::print_kib_from_env();
  std::vector<runner::TestCase> cases;
  cases.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    // The lambda captures w and print_kib by value, so each check's body needs nothing from
    // make_cases after it returns.
    runner::TestBody body = runner::TestBody::dynamic_check([w, print_kib]() {
      if (w == bench::Workload::cpu) {
        volatile std::uint64_t sink = bench::burn_cpu();
        (void)sink;
      } else if (w == bench::Workload::print) {
        // Each line is 1023 characters plus a newline, so a check writes print_kib KiB; 0 writes
        // nothing.
        for (std::size_t k = 0; k < print_kib; ++k) std::cout << bench::kibibyte_line();
      }
      return runner::CheckResult::success();
    });
    cases.push_back(runner::make_dynamic_case(bench::check_name(i), std::move(body)));
  }
  return cases;
}

// harness takes no arguments, so main stores argc and argv here before handing harness to
// runner::start.
char** saved_argv;
int saved_argc;

void harness() {
  // The argument words are copied into strings for test_main, and the cases are built only when
  // the harness runs.
  std::vector<std::string> args(saved_argv, saved_argv + saved_argc);
  runner::test_main(args, make_cases(), std::nullopt);
}

}  // namespace

int main(int argc, char** argv) {
  saved_argc = argc;
  saved_argv = argv;
  return runner::start(argc, argv, &harness);
}
