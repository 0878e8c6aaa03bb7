#include "core/number.h"

#include <limits>

RUNNER_BEGIN_NAMESPACE

std::string_view reason_text(NumberError error) {
  switch (error) {
    case NumberError::empty: return "cannot parse integer from empty string";
    case NumberError::invalid_digit: return "invalid digit found in string";
    case NumberError::too_large: return "number too large to fit in target type";
  }
  return {};
}

std::variant<std::uint64_t, NumberError> parse_unsigned(std::string_view text) {
  if (text.empty()) return NumberError::empty;
  if (text.front() == '+') {
    text.remove_prefix(1);
    // A lone sign has no digits: reported as an invalid digit, like any other stray sign.
    if (text.empty()) return NumberError::invalid_digit;
  }
  constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t value = 0;
  // Digits are taken left to right; the first problem met decides the reason.
  for (char c : text) {
    if (c < '0' || c > '9') return NumberError::invalid_digit;
    auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (max - digit) / 10) return NumberError::too_large;
    value = value * 10 + digit;
  }
  return value;
}

RUNNER_END_NAMESPACE
