#pragma once

#include <iosfwd>
#include <type_traits>

#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// A floating-point value that compares equal to anything close enough to it:
//   RUNNER_ASSERT(total == runner::approx(0.3));
//   runner::assert_eq(ratio, runner::approx(2.0 / 3).epsilon(1e-9).margin(1e-12));
// `x == approx(v)` holds when |x - v| is within the margin (absolute, 0 by default) or within
// epsilon times the larger of |x| and |v| (relative, 1e-5 by default). Infinities equal only
// themselves; NaN equals nothing.
class Approx {
 public:
  template <class T>
    requires std::is_arithmetic_v<T>
  constexpr explicit Approx(T value) : value_(static_cast<double>(value)) {}

  // Relative tolerance; a negative or NaN value counts as 0.
  template <class T>
    requires std::is_arithmetic_v<T>
  constexpr Approx epsilon(T relative) const {
    Approx copy = *this;
    copy.epsilon_ = non_negative(static_cast<double>(relative));
    return copy;
  }

  // Absolute tolerance; a negative or NaN value counts as 0.
  template <class T>
    requires std::is_arithmetic_v<T>
  constexpr Approx margin(T absolute) const {
    Approx copy = *this;
    copy.margin_ = non_negative(static_cast<double>(absolute));
    return copy;
  }

  double value() const { return value_; }
  double relative() const { return epsilon_; }
  double absolute() const { return margin_; }

  template <class T>
    requires std::is_arithmetic_v<T>
  friend bool operator==(const Approx& approx, const T& other) {
    return approx.matches(static_cast<double>(other));
  }

  // "approx(0.3, epsilon 1e-05)"; the margin is shown when one is set.
  friend std::ostream& operator<<(std::ostream& out, const Approx& approx);

 private:
  static constexpr double non_negative(double x) { return x > 0 ? x : 0; }

  bool matches(double other) const;

  double value_;
  double epsilon_ = 1e-5;
  double margin_ = 0;
};

template <class T>
  requires std::is_arithmetic_v<T>
constexpr Approx approx(T value) {
  return Approx(value);
}

RUNNER_END_NAMESPACE
