#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// Stack of a check thread when TEST_MIN_STACK does not say otherwise.
inline constexpr std::size_t kDefaultCheckStackSize = 2u << 20;

// TEST_MIN_STACK's value in bytes: a number by the unsigned number rule, otherwise (absent,
// "abc", "+") the default.
std::size_t check_stack_size_from_setting(std::optional<std::string_view> setting);

// The stack size for check threads, read from the environment on first use and kept; never
// below the system's minimum.
std::size_t check_stack_size();

RUNNER_END_NAMESPACE
