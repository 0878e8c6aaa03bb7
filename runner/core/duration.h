#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <string>

#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// Whole seconds plus nanoseconds below one second.
struct Duration {
  std::uint64_t secs = 0;
  std::uint32_t nanos = 0;

  static Duration from_millis(std::uint64_t millis);
  static Duration from_nanos(std::uint64_t nanos);
  static Duration from_chrono(std::chrono::nanoseconds elapsed);
  // Whole seconds plus nanoseconds / 1e9, in double precision.
  double as_seconds() const;

  friend auto operator<=>(const Duration&, const Duration&) = default;
};

// "0.012s": three decimals, nearest.
std::string format_check_time(Duration d);
// "0.05s": two decimals.
std::string format_run_time(Duration d);
// Shortest decimal that reads back to the same double, never an exponent: "2", "0.0015".
std::string format_seconds(Duration d);
// The same number form for any double.
std::string format_number(double value);

RUNNER_END_NAMESPACE
