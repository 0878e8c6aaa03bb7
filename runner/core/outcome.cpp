/*
 * Formats benchmark figures: values are rounded to whole numbers and printed with commas between
 * groups of three digits.
 */
#include "core/outcome.h"

#include <cmath>
#include <cstdint>
#include <limits>

RUNNER_BEGIN_NAMESPACE
namespace {

std::string grouped(std::uint64_t value) {
  std::string digits = std::to_string(value);
  std::string text;
  text.reserve(digits.size() + digits.size() / 3);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma precedes each digit followed by a multiple of three digits: 1234567 gives
    // "1,234,567".
    if (i != 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

}  // namespace

std::string grouped_whole_number(double value) {
  std::uint64_t whole = 0;
  // 2^64 and above saturate to the largest uint64_t; NaN fails both tests and stays 0.
  if (value >= 0x1p64) {
    whole = std::numeric_limits<std::uint64_t>::max();
  } else if (value > 0) {
    whole = static_cast<std::uint64_t>(std::round(value));
  }
  return grouped(whole);
}

std::string measurement_summary(const BenchSamples& samples) {
  std::string text = grouped_whole_number(samples.median) + " ns/iter (+/- " +
                     grouped_whole_number(samples.deviation) + ")";
  if (samples.mib_per_second != 0) text += " = " + grouped(samples.mib_per_second) + " MiB/s";
  return text;
}

RUNNER_END_NAMESPACE
