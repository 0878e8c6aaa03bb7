/*
 * Declares checks for three helpers: Euclid's gcd, a split that keeps empty fields, and a field
 * lookup that throws out_of_range past the last field. It also declares one slow ignored sweep of
 * gcd symmetry.
 */
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <runner/runner.h>

namespace {

std::uint32_t gcd(std::uint32_t a, std::uint32_t b) {
  // The remainder step repeats until b is zero. For example, (84, 36) becomes (36, 12), then (12,
  // 0), giving 12; with (0, 12) one step swaps the values to give 12.
  while (b != 0) {
    const std::uint32_t r = a % b;
    a = b;
    b = r;
  }
  return a;
}

std::vector<std::string> split(const std::string& text, char separator) {
  // Starting with one empty part means "" yields one field and each separator opens a new one, so
  // "a,,b" gives "a", "", "b".
  std::vector<std::string> parts(1);
  for (char c : text) {
    if (c == separator) {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

std::string field(const std::string& text, char separator, std::size_t index) {
  std::vector<std::string> parts = split(text, separator);
  // "high,low" has two fields, so index 2 already throws.
  if (index >= parts.size()) throw std::out_of_range("no such field: " + std::to_string(index));
  return parts[index];
}

}  // namespace

RUNNER_TEST(gcd_of_coprimes_is_one) { runner::assert_eq(gcd(35, 64), 1u); }

RUNNER_TEST(gcd_with_zero_is_the_other) { runner::assert_eq(gcd(0, 12), 12u); }

RUNNER_TEST(gcd_is_symmetric) { runner::assert_eq(gcd(84, 36), gcd(36, 84)); }

RUNNER_TEST(split_keeps_empty_fields) { runner::assert_eq(split("a,,b", ',').size(), std::size_t{3}); }

RUNNER_TEST(split_prints_its_parts) {
  for (const std::string& part : split("high,medium,low", ',')) runner::print("part: " + part + "\n");
  runner::assert_eq(split("high,medium,low", ',').back(), std::string("low"));
}

RUNNER_TEST(field_past_the_end_panics, runner::should_panic("no such field")) {
  (void)field("high,low", ',', 2);
}

RUNNER_TEST(gcd_exhaustive_sweep, runner::ignore("slow; run with --ignored")) {
  for (std::uint32_t a = 1; a < 2000; ++a) {
    for (std::uint32_t b = 1; b < 2000; ++b) runner::assert_eq(gcd(a, b), gcd(b, a));
  }
}
