#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

enum class NumberError { empty, invalid_digit, too_large };

// "cannot parse integer from empty string", "invalid digit found in string",
// "number too large to fit in target type".
std::string_view reason_text(NumberError error);

// Unsigned decimal: an optional "+", then one or more digits and nothing else (no white space,
// no "-"); leading zeros allowed; at most 18446744073709551615.
std::variant<std::uint64_t, NumberError> parse_unsigned(std::string_view text);

RUNNER_END_NAMESPACE
