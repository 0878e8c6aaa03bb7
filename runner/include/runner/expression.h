#pragma once

// How RUNNER_ASSERT and RUNNER_EXPECT take an expression apart. The macro writes
// `ExpressionStart() <= expression`: `<=` binds more loosely than arithmetic and shifts but more
// tightly than `==` and `!=`, so the start object captures the leftmost operand, and one
// comparison after it (if any) captures the other. Each operand is evaluated exactly once, where
// the expression would evaluate it; values are shown only when the assertion fails. A passing
// assertion is the comparison alone; what a failure shows is made by one function per operand
// type pair, kept out of line.

#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "runner/debug_form.h"
#include "runner/values_equal.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE
namespace detail {

// What an assertion came to: whether it held and, only when it did not, the lines that follow
// "assertion `...` failed" in its message.
struct Verdict {
  bool passed = true;
  std::string details;
};

// What an assertion macro tests: whether the assertion held and, only when it did not, the
// lines that follow "assertion `...` failed" in its message, made on the heap. Nothing to
// destroy on the passing path: the failure report takes the text and frees it.
struct Judgement {
  bool passed = true;
  std::string* details = nullptr;

  bool holds() const { return passed; }
  std::string* failure() const { return details; }
};

// The failure's text moved to the heap, for a Judgement.
std::string* kept_details(std::string&& details);
// A Verdict as the macros test it.
Judgement judged(Verdict&& verdict);

// "\n  left: {left}\n right: {right}"
std::string comparison_details(std::string_view left, std::string_view right);
// "\n value: {value}"
std::string value_details(std::string_view value);

template <class T>
inline constexpr bool always_false = false;

// The text of a failed assertion, made while its operands still live: one function per operand
// type pair, out of line. They take the operands themselves, so that the passing path never
// stores the assertion's own objects to memory for them.
template <class L, class R>
[[gnu::cold, gnu::noinline]] std::string* comparison_failure(const L& left, const R& right) {
  return kept_details(comparison_details(debug_form(left), debug_form(right)));
}
template <class T>
[[gnu::cold, gnu::noinline]] std::string* value_failure(const T& value) {
  return kept_details(value_details(debug_form(value)));
}

// Operators that would evaluate both operands, or that the start object cannot see through,
// are refused at compile time rather than silently changing what the expression means. The
// refused operator still yields an expression, so that its message is the compiler's first
// and only complaint.
struct RefusedExpression;
#define RUNNER_DETAIL_REFUSE_OPERATOR(op)                                                 \
  template <class Other>                                                                 \
  RefusedExpression operator op(Other&&) const {                                         \
    static_assert(always_false<Other>,                                                   \
                  "an asserted expression cannot use " #op " at its top level: put the " \
                  "whole expression in parentheses, or assert each part on its own");    \
    return {};                                                                           \
  }

struct RefusedExpression {
  Verdict result() const { return {}; }
  constexpr bool holds() const { return true; }
  std::string* failure() const { return nullptr; }
  RUNNER_DETAIL_REFUSE_OPERATOR(&&)
  RUNNER_DETAIL_REFUSE_OPERATOR(||)
};

// The two operands of a comparison and its result.
template <class L, class R>
class Comparison {
 public:
  constexpr Comparison(const L& left, const R& right, bool holds)
      : left_(left), right_(right), holds_(holds) {}

  constexpr bool holds() const { return holds_; }
  Verdict result() const {
    if (holds_) return {};
    return {false, comparison_details(debug_form(left_), debug_form(right_))};
  }
  std::string* failure() const { return comparison_failure(left_, right_); }

  RUNNER_DETAIL_REFUSE_OPERATOR(&&)
  RUNNER_DETAIL_REFUSE_OPERATOR(||)
  RUNNER_DETAIL_REFUSE_OPERATOR(==)
  RUNNER_DETAIL_REFUSE_OPERATOR(!=)
  RUNNER_DETAIL_REFUSE_OPERATOR(<)
  RUNNER_DETAIL_REFUSE_OPERATOR(<=)
  RUNNER_DETAIL_REFUSE_OPERATOR(>)
  RUNNER_DETAIL_REFUSE_OPERATOR(>=)
  RUNNER_DETAIL_REFUSE_OPERATOR(&)
  RUNNER_DETAIL_REFUSE_OPERATOR(|)
  RUNNER_DETAIL_REFUSE_OPERATOR(^)

 private:
  const L& left_;
  const R& right_;
  bool holds_;
};

// Comparisons as the expression itself would make them, except that C strings are equal when
// their texts are, and integers of different signedness compare by value (both as in
// assert_eq). The sign-compare warning of plain code does not apply inside this machinery.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
template <class L, class R>
constexpr bool holds_equal(const L& l, const R& r) {
  if constexpr (compares_as_text<L, R>() || mixed_sign_integers<L, R>) {
    return values_equal(l, r);  // C strings by content, null-safe
  } else {
    return static_cast<bool>(l == r);
  }
}
template <class L, class R>
constexpr bool holds_not_equal(const L& l, const R& r) {
  if constexpr (compares_as_text<L, R>() || mixed_sign_integers<L, R>) {
    return values_differ(l, r);
  } else {
    return static_cast<bool>(l != r);
  }
}
template <class L, class R>
constexpr bool holds_less(const L& l, const R& r) {
  if constexpr (mixed_sign_integers<L, R>) {
    return std::cmp_less(l, r);
  } else {
    return static_cast<bool>(l < r);
  }
}
template <class L, class R>
constexpr bool holds_less_equal(const L& l, const R& r) {
  if constexpr (mixed_sign_integers<L, R>) {
    return std::cmp_less_equal(l, r);
  } else {
    return static_cast<bool>(l <= r);
  }
}
template <class L, class R>
constexpr bool holds_greater(const L& l, const R& r) {
  if constexpr (mixed_sign_integers<L, R>) {
    return std::cmp_greater(l, r);
  } else {
    return static_cast<bool>(l > r);
  }
}
template <class L, class R>
constexpr bool holds_greater_equal(const L& l, const R& r) {
  if constexpr (mixed_sign_integers<L, R>) {
    return std::cmp_greater_equal(l, r);
  } else {
    return static_cast<bool>(l >= r);
  }
}
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

// The leftmost operand, before any comparison.
template <class L>
class Operand {
 public:
  constexpr explicit Operand(const L& value) : value_(value) {}

  constexpr bool holds() const { return static_cast<bool>(value_); }
  Verdict result() const {
    if (holds()) return {};
    return {false, value_details(debug_form(value_))};
  }
  std::string* failure() const { return value_failure(value_); }

  template <class R>
  friend constexpr Comparison<L, R> operator==(Operand&& left, const R& right) {
    return {left.value_, right, holds_equal(left.value_, right)};
  }
  template <class R>
  friend constexpr Comparison<L, R> operator!=(Operand&& left, const R& right) {
    return {left.value_, right, holds_not_equal(left.value_, right)};
  }
  template <class R>
  friend constexpr Comparison<L, R> operator<(Operand&& left, const R& right) {
    return {left.value_, right, holds_less(left.value_, right)};
  }
  template <class R>
  friend constexpr Comparison<L, R> operator<=(Operand&& left, const R& right) {
    return {left.value_, right, holds_less_equal(left.value_, right)};
  }
  template <class R>
  friend constexpr Comparison<L, R> operator>(Operand&& left, const R& right) {
    return {left.value_, right, holds_greater(left.value_, right)};
  }
  template <class R>
  friend constexpr Comparison<L, R> operator>=(Operand&& left, const R& right) {
    return {left.value_, right, holds_greater_equal(left.value_, right)};
  }

  RUNNER_DETAIL_REFUSE_OPERATOR(&&)
  RUNNER_DETAIL_REFUSE_OPERATOR(||)
  RUNNER_DETAIL_REFUSE_OPERATOR(&)
  RUNNER_DETAIL_REFUSE_OPERATOR(|)
  RUNNER_DETAIL_REFUSE_OPERATOR(^)

 private:
  const L& value_;
};

#undef RUNNER_DETAIL_REFUSE_OPERATOR

struct ExpressionStart {
  template <class L>
  friend constexpr Operand<L> operator<=(ExpressionStart, const L& value) {
    return Operand<L>(value);
  }
};

template <class E>
Verdict evaluate(const E& expression) {
  return expression.result();
}

// What the assertion macros test: the comparison inline, the failure's text out of line.
template <class E>
[[gnu::always_inline]] inline Judgement judge(const E& expression) {
  if (expression.holds()) [[likely]] {
    return {};
  }
  return {false, expression.failure()};
}

// What the assertion macros test: whether the expression holds, with the comparison inline,
// and only when it does not, the failure's text, made out of line while the operands still
// live. A plain yes or no, so that the compiler sends a passing assertion straight on.
template <class E>
[[gnu::always_inline]] inline bool passes(std::string*& details, const E& expression) {
  if (expression.holds()) [[likely]] {
    return true;
  }
  details = expression.failure();
  return false;
}

// A comma at the top level of the asserted expression ends up here.
template <class E, class Extra, class... More>
bool passes(std::string*&, const E&, const Extra&, const More&...) {
  static_assert(always_false<Extra>,
                "an asserted expression has a comma at its top level: put it in parentheses; "
                "a message follows the macro with <<, as in RUNNER_ASSERT(x > 0) << \"why\"");
  return true;
}
template <class E, class Extra, class... More>
Judgement judge(const E&, const Extra&, const More&...) {
  static_assert(always_false<Extra>,
                "an asserted expression has a comma at its top level: put it in parentheses; "
                "a message follows the macro with <<, as in RUNNER_ASSERT(x > 0) << \"why\"");
  return {};
}

}  // namespace detail
RUNNER_END_NAMESPACE
