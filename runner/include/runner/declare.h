#pragma once

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string_view>
#include <type_traits>
#include <typeinfo>

#include "runner/bench.h"
#include "runner/check_result.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// Attributes for RUNNER_TEST / RUNNER_BENCH, applied to the check in the order given.
struct Attribute {
  enum class What { ignore, ignore_because, should_panic, should_panic_with, kind, tags, timeout };
  What what;
  std::string_view text;  // the reason, or the expected part of the panic message
  TestKind kind = TestKind::unknown;
  std::span<const std::string_view> tags;
  long long limit_ms = 0;  // of a timeout
};

namespace detail {
// A copy of the tags that lives as long as the program: cases view it.
std::span<const std::string_view> keep_tags(std::initializer_list<std::string_view> tags);
}  // namespace detail

// Left out of normal runs; --ignored or --include-ignored run it.
constexpr Attribute ignore() {
  return {Attribute::What::ignore, {}, TestKind::unknown, {}};
}
constexpr Attribute ignore(std::string_view reason) {
  return {Attribute::What::ignore_because, reason, TestKind::unknown, {}};
}
// Passes only if the body panics.
constexpr Attribute should_panic() {
  return {Attribute::What::should_panic, {}, TestKind::unknown, {}};
}
// Passes only if the body panics with a message that contains `expected`.
constexpr Attribute should_panic(std::string_view expected) {
  return {Attribute::What::should_panic_with, expected, TestKind::unknown, {}};
}
constexpr Attribute kind(TestKind k) { return {Attribute::What::kind, {}, k, {}}; }
// Names the check may be selected by (TEST_TAGS) and that CTest gets as its labels:
// `runner::tags("slow", "db")`.
template <class... Names>
  requires(sizeof...(Names) > 0 && (std::is_convertible_v<const Names&, std::string_view> && ...))
Attribute tags(const Names&... names) {
  return {Attribute::What::tags, {}, TestKind::unknown,
          detail::keep_tags({std::string_view(names)...})};
}

// The longest the check may take. A supervised run stops it at the limit; in this process
// (where a check cannot be stopped) it fails once it ends if it took longer:
// `runner::timeout(std::chrono::milliseconds(500))`. Any std::chrono duration is taken, in
// whole milliseconds rounded up; this header leaves <chrono> to the file that names one.
template <class Duration>
  requires requires(Duration limit) {
    limit.count();
    Duration::period::num;
    Duration::period::den;
  }
constexpr Attribute timeout(Duration limit) {
  using Period = typename Duration::period;
  const long double ms = static_cast<long double>(limit.count()) * Period::num * 1000 / Period::den;
  long long whole = static_cast<long long>(ms);
  if (whole < ms) ++whole;
  return {Attribute::What::timeout, {}, TestKind::unknown, {}, whole};
}

namespace detail {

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

// Adds a declared check (or benchmark) to the program's registry, named with the namespaces
// of the type `scope` declared beside it.
struct Registration {
  Registration(const std::type_info& scope, const char* name, CheckFunction check,
               const char* file, std::size_t line, std::initializer_list<Attribute> attributes);
  Registration(const std::type_info& scope, const char* name, BenchFunction bench,
               const char* file, std::size_t line, std::initializer_list<Attribute> attributes);
  // The same, with the namespaces read from g++'s name of a function declared beside the
  // check (`__PRETTY_FUNCTION__`): no type information per check.
  Registration(const char* scope_function, const char* name, CheckFunction check,
               const char* file, std::size_t line, std::initializer_list<Attribute> attributes);
  Registration(const char* scope_function, const char* name, BenchFunction bench,
               const char* file, std::size_t line, std::initializer_list<Attribute> attributes);
};

}  // namespace detail
RUNNER_END_NAMESPACE

// A type declared beside a check: its name tells the namespaces the check is declared in. The
// anonymous namespace keeps it out of other files.
#define RUNNER_DETAIL_SCOPE_TAG(name) \
  namespace {                         \
  struct runner_scope_##name {};      \
  }

// What names the namespaces of a check declared beside it. With g++, a function's own name
// (a type per check would cost a type_info object, its relocations and its name in every
// program); clang's function names leave inline namespaces out, so there it is a type.
#if defined(__clang__)
#define RUNNER_DETAIL_SCOPE(name) RUNNER_DETAIL_SCOPE_TAG(name)
#define RUNNER_DETAIL_SCOPE_OF(name) typeid(runner_scope_##name)
#else
#define RUNNER_DETAIL_SCOPE(name) \
  static const char* runner_scope_##name() { return __PRETTY_FUNCTION__; }
#define RUNNER_DETAIL_SCOPE_OF(name) runner_scope_##name()
#endif

// Declares a check: `RUNNER_TEST(adds_numbers) { runner::assert_eq(1 + 1, 2); }`
// Optional attributes follow the name: runner::ignore("slow"), runner::should_panic("overflow").
// Inside namespaces the check is named with their path: `parser::adds_numbers`.
#define RUNNER_TEST(name, ...)                                                              \
  static void name();                                                                       \
  RUNNER_DETAIL_SCOPE(name)                                                                 \
  static const ::runner::detail::Registration runner_registration_##name(                   \
      RUNNER_DETAIL_SCOPE_OF(name), #name, &::runner::detail::check_adapter<&name>, __FILE__, \
      __LINE__, {__VA_ARGS__});                                                             \
  static void name()

// Declares a benchmark: `RUNNER_BENCH(hashing) { b.iter([] { ... }); }`
#define RUNNER_BENCH(name, ...)                                                             \
  static void name(::runner::Bencher& b);                                                   \
  RUNNER_DETAIL_SCOPE(name)                                                                 \
  static const ::runner::detail::Registration runner_registration_##name(                   \
      RUNNER_DETAIL_SCOPE_OF(name), #name, &::runner::detail::bench_adapter<&name>, __FILE__, \
      __LINE__, {__VA_ARGS__});                                                             \
  static void name([[maybe_unused]] ::runner::Bencher& b)
