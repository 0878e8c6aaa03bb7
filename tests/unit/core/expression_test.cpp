#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <stdexcept>

#include "runner/assert.h"

// The tests below spell out what the macros write, `<=` followed by a comparison, which g++
// would otherwise question.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wparentheses"
#endif

namespace {

using runner::approx;
using runner::detail::evaluate;
using runner::detail::ExpressionStart;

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

TEST(ExceptionAssertions, JudgeWhatWasThrown) {
  auto throws_invalid = [] { throw std::invalid_argument("no digits"); };
  auto throws_int = [] { throw 7; };
  auto quiet = [] {};
  EXPECT_TRUE(runner::detail::throws_any(throws_int).passed);
  EXPECT_EQ(runner::detail::throws_any(quiet).details, "\nexpected: an exception\n  thrown: nothing");
  // A derived exception is one of its base type.
  EXPECT_TRUE(runner::detail::throws_as<std::logic_error>(throws_invalid, "std::logic_error").passed);
  EXPECT_EQ(runner::detail::throws_as<std::out_of_range>(throws_invalid, "std::out_of_range").details,
            "\nexpected: an exception of type std::out_of_range\n"
            "  thrown: std::invalid_argument: \"no digits\"");
  EXPECT_TRUE(runner::detail::throws_with(throws_invalid, "digit").passed);
  EXPECT_EQ(runner::detail::throws_with(throws_int, "digit").details,
            "\nexpected: an exception whose message contains \"digit\"\n  thrown: int");
  EXPECT_TRUE(runner::detail::throws_nothing(quiet).passed);
  EXPECT_EQ(runner::detail::throws_nothing(throws_invalid).details,
            "\nexpected: no exception\n  thrown: std::invalid_argument: \"no digits\"");
}

}  // namespace
