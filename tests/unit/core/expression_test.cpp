#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <stdexcept>

#include "runner/assert.h"
#include "runner/debug_form.h"

// The tests below spell out what the macros write, `<=` followed by a comparison, which g++
// would otherwise question.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wparentheses"
#endif

namespace {

using runner::approx;
using runner::detail::evaluate;
using runner::detail::ExpressionStart;

// The failure text of a judgement ("" when it passed), freed as the failure report would.
std::string details_of(runner::detail::Judgement judgement) {
  std::string text = judgement.details != nullptr ? *judgement.details : "";
  delete judgement.details;
  return text;
}

// Each operand is evaluated exactly once, proven by the compiler: a passing comparison, an
// ordering and a lone value, each with an operand that counts its evaluations.
constexpr int evaluations_of_passing_expressions() {
  int calls = 0;
  auto next = [&calls] { return ++calls; };
  bool held = (ExpressionStart() <= next() == 1).holds();
  held = held && (ExpressionStart() <= 1 < next() + 1).holds();
  held = held && (ExpressionStart() <= next()).holds();
  held = held && !(ExpressionStart() <= next() != 4).holds();
  return held ? calls : -1;
}
static_assert(evaluations_of_passing_expressions() == 4);

TEST(Expression, FailingComparisonEvaluatesEachOperandOnceAndShowsBoth) {
  int left_calls = 0;
  int right_calls = 0;
  auto left = [&] { return ++left_calls + 2; };
  auto right = [&] { return ++right_calls + 3; };
  runner::detail::Verdict verdict = evaluate(ExpressionStart() <= left() == right());
  EXPECT_FALSE(verdict.passed);
  EXPECT_EQ(verdict.details, "\n  left: 3\n right: 4");
  EXPECT_EQ(left_calls, 1);
  EXPECT_EQ(right_calls, 1);
  // What the macros test carries the same text, made once.
  EXPECT_EQ(details_of(runner::detail::judge(ExpressionStart() <= left() == right())),
            "\n  left: 4\n right: 5");
  EXPECT_EQ(left_calls, 2);
}

TEST(Expression, LoneValueIsShownWhenFalse) {
  EXPECT_EQ(evaluate(ExpressionStart() <= 0).details, "\n value: 0");
  EXPECT_EQ(evaluate(ExpressionStart() <= false).details, "\n value: false");
  EXPECT_TRUE(evaluate(ExpressionStart() <= 5).passed);
}

// Counts how often it is shown.
struct Shown {
  int value;
  static inline int times_shown = 0;
  friend bool operator==(const Shown& a, const Shown& b) { return a.value == b.value; }
  friend std::ostream& operator<<(std::ostream& out, const Shown& s) {
    ++times_shown;
    return out << s.value;
  }
};

TEST(Expression, PassingAssertionFormatsNothing) {
  Shown::times_shown = 0;
  Shown a{1};
  Shown b{1};
  RUNNER_ASSERT(a == b) << (++Shown::times_shown, "note");
  RUNNER_EXPECT(a == b);
  runner::assert_eq(a, b);
  EXPECT_EQ(Shown::times_shown, 0);
  EXPECT_FALSE(evaluate(ExpressionStart() <= a != b).passed);
  EXPECT_EQ(Shown::times_shown, 2);
}

TEST(Expression, MixedSignednessComparesAsTheLanguageDoes) {
  std::size_t size = 3;
  EXPECT_TRUE(evaluate(ExpressionStart() <= size == 3).passed);
  EXPECT_TRUE(evaluate(ExpressionStart() <= size > 2).passed);
}

TEST(Approx, ToleranceDecidesEquality) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double actual;
    runner::Approx expected;
    bool equal;
  };
  const Case cases[] = {
      {0.1 + 0.2, approx(0.3), true},
      {1.00001, approx(1.0), true},          // relative 1e-5 of the larger side
      {1.0001, approx(1.0), false},
      {0.0, approx(1e-12), false},           // relative tolerance alone never reaches zero
      {0.0, approx(1e-12).margin(1e-9), true},
      {100.5, approx(100.0).epsilon(0.01), true},
      {102.0, approx(100.0).epsilon(0.01), false},
      {2.0, approx(1.0).margin(1.0), true},
      {2.0, approx(1.0).margin(-1.0), false},  // a negative tolerance counts as none
      {inf, approx(inf), true},
      {inf, approx(1e308), false},
      {nan, approx(nan), false},
      {3.0, approx(3), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.actual == c.expected, c.equal) << c.actual << " vs " << c.expected;
    EXPECT_EQ(c.expected == c.actual, c.equal) << c.actual << " vs " << c.expected;
    EXPECT_EQ(c.actual != c.expected, !c.equal) << c.actual << " vs " << c.expected;
  }
}

TEST(Approx, ShowsItsTolerance) {
  EXPECT_EQ(runner::debug_form(approx(0.3)), "approx(0.3, epsilon 1e-05)");
  EXPECT_EQ(runner::debug_form(approx(0.3).margin(0.01)), "approx(0.3, epsilon 1e-05, margin 0.01)");
  EXPECT_EQ(runner::debug_form(approx(2).epsilon(0).margin(0.5)), "approx(2, margin 0.5)");
  EXPECT_EQ(runner::debug_form(approx(2).epsilon(0)), "approx(2, epsilon 0)");
}

// Runs `run` as the exception assertion macros do and gives the failure text ("" when the
// watch passed).
template <class F>
std::string watched(runner::detail::ExceptionWatch watch, F run, std::string_view text = {}) {
  watch.next();
  try {
    run();
    watch.returned(text);
  } catch (...) {
    watch.threw(text);
  }
  return details_of(watch.judgement());
}

TEST(ExceptionAssertions, JudgeWhatWasThrown) {
  using runner::detail::ExceptionWatch;
  auto throws_invalid = [] { throw std::invalid_argument("no digits"); };
  auto throws_int = [] { throw 7; };
  auto quiet = [] {};
  EXPECT_EQ(watched(ExceptionWatch::any(), throws_int), "");
  EXPECT_EQ(watched(ExceptionWatch::any(), quiet), "\nexpected: an exception\n  thrown: nothing");
  // A derived exception is one of its base type.
  EXPECT_EQ(watched(ExceptionWatch::of_type<std::logic_error>("std::logic_error"), throws_invalid),
            "");
  EXPECT_EQ(watched(ExceptionWatch::of_type<std::out_of_range>("std::out_of_range"),
                    throws_invalid),
            "\nexpected: an exception of type std::out_of_range\n"
            "  thrown: std::invalid_argument: \"no digits\"");
  EXPECT_EQ(watched(ExceptionWatch::of_type<std::out_of_range>("std::out_of_range"), quiet),
            "\nexpected: an exception of type std::out_of_range\n  thrown: nothing");
  EXPECT_EQ(watched(ExceptionWatch::with_text(), throws_invalid, "digit"), "");
  EXPECT_EQ(watched(ExceptionWatch::with_text(), throws_int, "digit"),
            "\nexpected: an exception whose message contains \"digit\"\n  thrown: int");
  EXPECT_EQ(watched(ExceptionWatch::nothing(), quiet), "");
  EXPECT_EQ(watched(ExceptionWatch::nothing(), throws_invalid),
            "\nexpected: no exception\n  thrown: std::invalid_argument: \"no digits\"");
}

}  // namespace
