#pragma once

#include <string>
#include <string_view>

#include "runner/approx.h"
#include "runner/debug_form.h"
#include "runner/expression.h"
#include "runner/message_stream.h"
#include "runner/panic.h"
#include "runner/throws.h"
#include "runner/values_equal.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

namespace detail {
// "assertion `left {op} right` failed: {message}\n  left: {l}\n right: {r}"; without a message
// the text after "failed" is left out.
std::string assertion_message(std::string_view op, std::string_view message,
                              std::string_view left, std::string_view right);

// Writes the same report as a panic (into the check's captured output) and marks the check as
// failed when its body ends; the caller goes on.
void report_nonfatal_failure(std::string message, SourceLocation location);

enum class Severity { fatal, nonfatal };

// A failed assertion macro, reported once its note (what was streamed after the macro) is
// known: a fatal one panics, a non-fatal one reports and lets the check go on. It takes the
// judgement's text and frees it.
class AssertionFailure {
 public:
  AssertionFailure(Severity severity, const char* expression, std::string* details,
                   SourceLocation location)
      : severity_(severity), expression_(expression), details_(details), location_(location) {}

  void operator=(const MessageStream& note) &&;

 private:
  Severity severity_;
  const char* expression_;
  std::string* details_;
  SourceLocation location_;
};
}  // namespace detail

namespace detail {
// The failure path of assert_eq and assert_ne, kept out of line so that the passing path
// inlined at every call site is only the comparison.
template <class L, class R>
[[noreturn, gnu::cold, gnu::noinline]] void comparison_failed(std::string_view op,
                                                              const L& left, const R& right,
                                                              std::string_view message,
                                                              SourceLocation location) {
  panic(assertion_message(op, message, debug_form(left), debug_form(right)), location);
}
}  // namespace detail

template <class L, class R>
[[gnu::always_inline]] inline void assert_eq(const L& left, const R& right,
                                             std::string_view message = {},
                                             SourceLocation location = SourceLocation::current()) {
  if (!values_equal(left, right)) [[unlikely]] {
    detail::comparison_failed("==", left, right, message, location);
  }
}

template <class L, class R>
[[gnu::always_inline]] inline void assert_ne(const L& left, const R& right,
                                             std::string_view message = {},
                                             SourceLocation location = SourceLocation::current()) {
  if (!values_differ(left, right)) [[unlikely]] {
    detail::comparison_failed("!=", left, right, message, location);
  }
}

// Panics with "assertion failed: {message}" when the condition is false.
void assert_true(bool condition, std::string_view message = {},
                 SourceLocation location = SourceLocation::current());

RUNNER_END_NAMESPACE

// Expression assertions. RUNNER_ASSERT ends the check when the expression does not hold;
// RUNNER_EXPECT reports the same failure and lets the check go on (the check fails when its
// body ends). A comparison shows both operands:
//   RUNNER_EXPECT(parse("12") == 12);
//   RUNNER_ASSERT(v == std::vector{1, 2}) << "after " << steps << " steps";
// Each operand is evaluated once; `&&` and `||` at the top level are refused at compile time
// (parenthesise the whole expression, or assert each part). The message after `<<` is built
// only when the assertion fails.
#define RUNNER_ASSERT(...) RUNNER_DETAIL_EXPRESSION(fatal, __VA_ARGS__)
#define RUNNER_EXPECT(...) RUNNER_DETAIL_EXPRESSION(nonfatal, __VA_ARGS__)

// Exception assertions: the expression throws anything; an exception of the given type (or one
// derived from it); a std::exception whose what() contains the text; nothing at all.
#define RUNNER_ASSERT_THROWS(...) \
  RUNNER_DETAIL_WATCH(fatal, #__VA_ARGS__, any(), {}, __VA_ARGS__)
#define RUNNER_EXPECT_THROWS(...) \
  RUNNER_DETAIL_WATCH(nonfatal, #__VA_ARGS__, any(), {}, __VA_ARGS__)
// The type (or text) is the last argument; everything before it is the expression, so that
// template commas in it need no parentheses: RUNNER_ASSERT_THROWS_AS(Cache<int, int>(0), E).
#define RUNNER_ASSERT_THROWS_AS(...) RUNNER_DETAIL_THROWS_AS(fatal, __VA_ARGS__)
#define RUNNER_EXPECT_THROWS_AS(...) RUNNER_DETAIL_THROWS_AS(nonfatal, __VA_ARGS__)
#define RUNNER_ASSERT_THROWS_WITH(...) RUNNER_DETAIL_THROWS_WITH(fatal, __VA_ARGS__)
#define RUNNER_EXPECT_THROWS_WITH(...) RUNNER_DETAIL_THROWS_WITH(nonfatal, __VA_ARGS__)
#define RUNNER_ASSERT_NOTHROW(...) \
  RUNNER_DETAIL_WATCH(fatal, #__VA_ARGS__, nothing(), {}, __VA_ARGS__)
#define RUNNER_EXPECT_NOTHROW(...) \
  RUNNER_DETAIL_WATCH(nonfatal, #__VA_ARGS__, nothing(), {}, __VA_ARGS__)

#define RUNNER_DETAIL_THROWS_AS(severity, ...)                                             \
  RUNNER_DETAIL_WATCH(severity, RUNNER_DETAIL_TEXT(RUNNER_DETAIL_ALL_BUT_LAST(__VA_ARGS__)), \
                      of_type<RUNNER_DETAIL_LAST(__VA_ARGS__)>(                            \
                          RUNNER_DETAIL_TEXT(RUNNER_DETAIL_LAST(__VA_ARGS__))),            \
                      {}, RUNNER_DETAIL_ALL_BUT_LAST(__VA_ARGS__))
#define RUNNER_DETAIL_THROWS_WITH(severity, ...)                                           \
  RUNNER_DETAIL_WATCH(severity, RUNNER_DETAIL_TEXT(RUNNER_DETAIL_ALL_BUT_LAST(__VA_ARGS__)), \
                      with_text(), (RUNNER_DETAIL_LAST(__VA_ARGS__)),                      \
                      RUNNER_DETAIL_ALL_BUT_LAST(__VA_ARGS__))

// The expression runs in the macro's own try block, so that a call site holds no closure and
// instantiates nothing of its own; the second pass reports what the library judged. A failure
// takes the note streamed after the macro, as the other assertions do.
#define RUNNER_DETAIL_WATCH(severity, text, watch, looked_for, ...)                             \
  switch (0)                                                                                    \
  case 0:                                                                                       \
  default:                                                                                      \
    for (::runner::detail::ExceptionWatch runner_detail_watch =                                 \
             ::runner::detail::ExceptionWatch::watch;                                           \
         runner_detail_watch.next();)                                                           \
      if (runner_detail_watch.watching()) {                                                     \
        try {                                                                                   \
          static_cast<void>(__VA_ARGS__);                                                       \
          runner_detail_watch.returned(looked_for);                                             \
        } catch (...) {                                                                         \
          runner_detail_watch.threw(looked_for);                                                \
        }                                                                                       \
      } else if (runner_detail_watch.judgement().passed) {                                      \
        break;                                                                                  \
      } else                                                                                    \
        ::runner::detail::AssertionFailure(::runner::detail::Severity::severity, text,          \
                                           runner_detail_watch.judgement().details,             \
                                           ::runner::SourceLocation::current()) =               \
            ::runner::detail::MessageStream()

// The last of up to twelve macro arguments, and the ones before it.
#define RUNNER_DETAIL_TEXT(...) RUNNER_DETAIL_TEXT_I(__VA_ARGS__)
#define RUNNER_DETAIL_TEXT_I(...) #__VA_ARGS__
#define RUNNER_DETAIL_JOIN(a, b) RUNNER_DETAIL_JOIN_I(a, b)
#define RUNNER_DETAIL_JOIN_I(a, b) a##b
#define RUNNER_DETAIL_COUNT(...) \
  RUNNER_DETAIL_COUNT_I(__VA_ARGS__, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0)
#define RUNNER_DETAIL_COUNT_I(a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, n, ...) n
#define RUNNER_DETAIL_LAST(...) \
  RUNNER_DETAIL_JOIN(RUNNER_DETAIL_LAST_, RUNNER_DETAIL_COUNT(__VA_ARGS__))(__VA_ARGS__)
#define RUNNER_DETAIL_ALL_BUT_LAST(...) \
  RUNNER_DETAIL_JOIN(RUNNER_DETAIL_INIT_, RUNNER_DETAIL_COUNT(__VA_ARGS__))(__VA_ARGS__)
#define RUNNER_DETAIL_LAST_1(a1) static_assert(false, "give the expression and then the type or text")
#define RUNNER_DETAIL_INIT_1(a1) a1
#define RUNNER_DETAIL_LAST_2(a1, a2) a2
#define RUNNER_DETAIL_INIT_2(a1, a2) a1
#define RUNNER_DETAIL_LAST_3(a1, a2, a3) a3
#define RUNNER_DETAIL_INIT_3(a1, a2, a3) a1, a2
#define RUNNER_DETAIL_LAST_4(a1, a2, a3, a4) a4
#define RUNNER_DETAIL_INIT_4(a1, a2, a3, a4) a1, a2, a3
#define RUNNER_DETAIL_LAST_5(a1, a2, a3, a4, a5) a5
#define RUNNER_DETAIL_INIT_5(a1, a2, a3, a4, a5) a1, a2, a3, a4
#define RUNNER_DETAIL_LAST_6(a1, a2, a3, a4, a5, a6) a6
#define RUNNER_DETAIL_INIT_6(a1, a2, a3, a4, a5, a6) a1, a2, a3, a4, a5
#define RUNNER_DETAIL_LAST_7(a1, a2, a3, a4, a5, a6, a7) a7
#define RUNNER_DETAIL_INIT_7(a1, a2, a3, a4, a5, a6, a7) a1, a2, a3, a4, a5, a6
#define RUNNER_DETAIL_LAST_8(a1, a2, a3, a4, a5, a6, a7, a8) a8
#define RUNNER_DETAIL_INIT_8(a1, a2, a3, a4, a5, a6, a7, a8) a1, a2, a3, a4, a5, a6, a7
#define RUNNER_DETAIL_LAST_9(a1, a2, a3, a4, a5, a6, a7, a8, a9) a9
#define RUNNER_DETAIL_INIT_9(a1, a2, a3, a4, a5, a6, a7, a8, a9) a1, a2, a3, a4, a5, a6, a7, a8
#define RUNNER_DETAIL_LAST_10(a1, a2, a3, a4, a5, a6, a7, a8, a9, a10) a10
#define RUNNER_DETAIL_INIT_10(a1, a2, a3, a4, a5, a6, a7, a8, a9, a10) a1, a2, a3, a4, a5, a6, a7, a8, a9
#define RUNNER_DETAIL_LAST_11(a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11) a11
#define RUNNER_DETAIL_INIT_11(a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11) a1, a2, a3, a4, a5, a6, a7, a8, a9, a10
#define RUNNER_DETAIL_LAST_12(a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12) a12
#define RUNNER_DETAIL_INIT_12(a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12) a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11

// g++ warns about `<=` followed by a comparison, which is how the start object works; the
// warning is silenced for the condition only, never for the caller's code around it.
#if defined(__GNUC__) && !defined(__clang__)
#define RUNNER_DETAIL_QUIET_BEGIN \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wparentheses\"")
#define RUNNER_DETAIL_QUIET_END _Pragma("GCC diagnostic pop")
#else
#define RUNNER_DETAIL_QUIET_BEGIN
#define RUNNER_DETAIL_QUIET_END
#endif

#define RUNNER_DETAIL_EXPRESSION(severity, ...)                                          \
  RUNNER_DETAIL_VERDICT(                                                                 \
      severity, #__VA_ARGS__,                                                            \
      ::runner::detail::ExpressionStart() <= __VA_ARGS__)

// The switch keeps a following `else` of the caller's own from binding to the macro's `if`.
// The passing path is the test alone; the failure path is one call that takes the note.
#define RUNNER_DETAIL_VERDICT(severity, text, ...)                                       \
  switch (0)                                                                             \
  case 0:                                                                                \
  default:                                                                               \
    RUNNER_DETAIL_QUIET_BEGIN                                                            \
    if (::std::string* runner_detail_details = nullptr;                                  \
        ::runner::detail::passes(runner_detail_details, __VA_ARGS__))                    \
      RUNNER_DETAIL_QUIET_END;                                                           \
    else                                                                                 \
      ::runner::detail::AssertionFailure(::runner::detail::Severity::severity, text,     \
                                         runner_detail_details,                          \
                                         ::runner::SourceLocation::current()) =          \
          ::runner::detail::MessageStream()

// Names without the prefix, for a program that asks for them before including this header:
//   #define RUNNER_SHORT_NAMES
//   #include <runner/runner.h>
#if defined(RUNNER_SHORT_NAMES)
#define ASSERT(...) RUNNER_ASSERT(__VA_ARGS__)
#define EXPECT(...) RUNNER_EXPECT(__VA_ARGS__)
#define ASSERT_THROWS(...) RUNNER_ASSERT_THROWS(__VA_ARGS__)
#define EXPECT_THROWS(...) RUNNER_EXPECT_THROWS(__VA_ARGS__)
#define ASSERT_THROWS_AS(...) RUNNER_ASSERT_THROWS_AS(__VA_ARGS__)
#define EXPECT_THROWS_AS(...) RUNNER_EXPECT_THROWS_AS(__VA_ARGS__)
#define ASSERT_THROWS_WITH(...) RUNNER_ASSERT_THROWS_WITH(__VA_ARGS__)
#define EXPECT_THROWS_WITH(...) RUNNER_EXPECT_THROWS_WITH(__VA_ARGS__)
#define ASSERT_NOTHROW(...) RUNNER_ASSERT_NOTHROW(__VA_ARGS__)
#define EXPECT_NOTHROW(...) RUNNER_EXPECT_NOTHROW(__VA_ARGS__)
#endif
