#pragma once

#include <cstring>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "runner/bench.h"
#include "runner/test_case.h"

namespace runner {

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
// A case of a table or typed check: kept beside the others of its `group`, in `position` order.
void declare_generated(TestCase test_case, std::string group, std::size_t position);

// The namespace path ("parser::numbers::") of the type `scope`, empty at global scope.
std::string scope_name(const std::type_info& scope);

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
  Registration(const std::type_info& scope, const char* name, TestBody body, const char* file,
               std::size_t line, A... attributes) {
    CaseDescriptor d;
    d.source_file = file;
    d.start_line = line;
    d.start_column = 1;  // the preprocessor knows lines, not columns
    d.end_line = line;
    d.end_column = 1 + std::strlen(name);
    d.kind = TestKind::unit;
    (attributes.apply(d, attributes.text), ...);
    declare(make_dynamic_case(scope_name(scope) + name, body, d));
  }
};

}  // namespace detail
}  // namespace runner

// A type declared beside a check, whose name tells the namespaces the check is declared in. The
// anonymous namespace keeps it out of other files.
#define RUNNER_DETAIL_SCOPE_TAG(name) \
  namespace {                         \
  struct runner_scope_##name {};      \
  }

// Declares a check: `RUNNER_TEST(adds_numbers) { runner::assert_eq(1 + 1, 2); }`
// Optional attributes follow the name: runner::ignore("slow"), runner::should_panic("overflow").
// Inside namespaces the check is named with their path: `parser::adds_numbers`.
#define RUNNER_TEST(name, ...)                                                              \
  static void name();                                                                       \
  RUNNER_DETAIL_SCOPE_TAG(name)                                                             \
  static const ::runner::detail::Registration runner_registration_##name(                   \
      typeid(runner_scope_##name), #name,                                                   \
      ::runner::TestBody::check(&::runner::detail::check_adapter<&name>), __FILE__, \
      __LINE__ __VA_OPT__(, ) __VA_ARGS__);                                                 \
  static void name()

// Declares a benchmark: `RUNNER_BENCH(hashing) { b.iter([] { ... }); }`
#define RUNNER_BENCH(name, ...)                                                             \
  static void name(::runner::Bencher& b);                                                   \
  RUNNER_DETAIL_SCOPE_TAG(name)                                                             \
  static const ::runner::detail::Registration runner_registration_##name(                   \
      typeid(runner_scope_##name), #name,                                                   \
      ::runner::TestBody::bench(&::runner::detail::bench_adapter<&name>), __FILE__, \
      __LINE__ __VA_OPT__(, ) __VA_ARGS__);                                                 \
  static void name([[maybe_unused]] ::runner::Bencher& b)
