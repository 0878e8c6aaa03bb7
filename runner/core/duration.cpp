/*
 * Builds second-plus-nanosecond durations from millisecond, nanosecond and chrono counts, and
 * writes them as decimal seconds with std::to_chars.
 */
#include "core/duration.h"

#include <charconv>
#include <cmath>

RUNNER_BEGIN_NAMESPACE

Duration Duration::from_millis(std::uint64_t millis) {
  // Example: 2500 ms gives 2 seconds and 500 * 1,000,000 = 500,000,000 nanos; the remainder is
  // below one second, so it fits 32 bits.
  return Duration{millis / 1000, static_cast<std::uint32_t>((millis % 1000) * 1'000'000)};
}

Duration Duration::from_nanos(std::uint64_t nanos) {
  return Duration{nanos / 1'000'000'000, static_cast<std::uint32_t>(nanos % 1'000'000'000)};
}

Duration Duration::from_chrono(std::chrono::nanoseconds elapsed) {
  auto n = elapsed.count();
  // Negative counts become zero, because both fields are unsigned.
  return from_nanos(n < 0 ? 0 : static_cast<std::uint64_t>(n));
}

double Duration::as_seconds() const {
  return static_cast<double>(secs) + static_cast<double>(nanos) / 1e9;
}

namespace {

std::string fixed(double value, int precision) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, precision);
  return std::string(buf, r.ptr);
}

}  // namespace

std::string format_check_time(Duration d) { return fixed(d.as_seconds(), 3) + "s"; }

std::string format_run_time(Duration d) { return fixed(d.as_seconds(), 2) + "s"; }

std::string format_number(double value) {
  // Shortest round-trip text in positional form; whole values come out without a fraction.
  char buf[400];
  // The 400 bytes hold the largest double written positionally, whose integer part alone runs past
  // 300 digits.
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  return std::string(buf, r.ptr);
}

std::string format_seconds(Duration d) { return format_number(d.as_seconds()); }

RUNNER_END_NAMESPACE
