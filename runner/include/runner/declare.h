#pragma once

#include <cstring>
#include <string_view>
#include <vector>

#include "runner/bench.h"
#include "runner/test_case.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// Attributes for RUNNER_TEST / RUNNER_BENCH, applied to the descriptor in the order given.
struct Attribute {
  void (*apply)(CaseDescriptor&, std::string_view);
  std::string_view text;
};

// Left out of normal runs; --ignored or --include-ignored run it.
constexpr Attribute ignore() {
  return {[](CaseDescriptor& d, std::string_view) { d.ignore = true; }, {}};
}
constexpr Attribute ignore(std::string_view reason) {
  return {[](CaseDescriptor& d, std::string_view r) {
            d.ignore = true;
            d.ignore_message = r;
          },
          reason};
}
// Passes only if the body panics.
constexpr Attribute should_panic() {
  return {[](CaseDescriptor& d, std::string_view) { d.panic_expectation = PanicExpectation::any(); },
          {}};
}
// Passes only if the body panics with a message that contains `expected`.
constexpr Attribute should_panic(std::string_view expected) {
  return {[](CaseDescriptor& d, std::string_view e) {
            d.panic_expectation = PanicExpectation::containing(e);
          },
          expected};
}
constexpr Attribute kind(TestKind k) {
  constexpr void (*setters[])(CaseDescriptor&, std::string_view) = {
      [](CaseDescriptor& d, std::string_view) { d.kind = TestKind::unit; },
      [](CaseDescriptor& d, std::string_view) { d.kind = TestKind::integration; },
      [](CaseDescriptor& d, std::string_view) { d.kind = TestKind::documentation; },
      [](CaseDescriptor& d, std::string_view) { d.kind = TestKind::unknown; },
  };
  return {setters[static_cast<int>(k)], {}};
}

// Every case declared with RUNNER_TEST / RUNNER_BENCH in this program, sorted by name.
std::vector<TestCase> declared_tests();

namespace detail {

void declare(TestCase test_case);

template <void (*F)()>
CheckResult check_adapter() {
  F();
  return CheckResult::success();
}

template <void (*F)(Bencher&)>
CheckResult bench_adapter(Bencher& bencher) {
  F(bencher);
  return CheckResult::success();
}

struct Registration {
  template <class... A>
  Registration(const char* name, TestBody body, const char* file, std::size_t line, A... attributes) {
    CaseDescriptor d;
    d.name = name;
    d.source_file = file;
    d.start_line = line;
    d.start_column = 1;  // the preprocessor knows lines, not columns
    d.end_line = line;
    d.end_column = 1 + std::strlen(name);
    d.kind = TestKind::unit;
    (attributes.apply(d, attributes.text), ...);
    declare(TestCase{d, body, nullptr});
  }
};

}  // namespace detail
RUNNER_END_NAMESPACE

// Declares a check: `RUNNER_TEST(adds_numbers) { runner::assert_eq(1 + 1, 2); }`
// Optional attributes follow the name: runner::ignore("slow"), runner::should_panic("overflow").
#define RUNNER_TEST(name, ...)                                                              \
  static void name();                                                                       \
  static const ::runner::detail::Registration runner_registration_##name(                   \
      #name, ::runner::TestBody::check(&::runner::detail::check_adapter<&name>), __FILE__, \
      __LINE__ __VA_OPT__(, ) __VA_ARGS__);                                                 \
  static void name()

// Declares a benchmark: `RUNNER_BENCH(hashing) { b.iter([] { ... }); }`
#define RUNNER_BENCH(name, ...)                                                             \
  static void name(::runner::Bencher& b);                                                   \
  static const ::runner::detail::Registration runner_registration_##name(                   \
      #name, ::runner::TestBody::bench(&::runner::detail::bench_adapter<&name>), __FILE__, \
      __LINE__ __VA_OPT__(, ) __VA_ARGS__);                                                 \
  static void name([[maybe_unused]] ::runner::Bencher& b)
