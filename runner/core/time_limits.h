#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "core/duration.h"
#include "runner/test_case.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

struct TimeLimitPair {
  Duration warn;
  Duration critical;
  friend bool operator==(const TimeLimitPair&, const TimeLimitPair&) = default;
};

struct TimeLimits {
  bool enforce = false;
  TimeLimitPair unit{Duration::from_millis(50), Duration::from_millis(100)};
  TimeLimitPair integration{Duration::from_millis(500), Duration::from_millis(1000)};
  TimeLimitPair documentation{Duration::from_millis(500), Duration::from_millis(1000)};
  friend bool operator==(const TimeLimits&, const TimeLimits&) = default;
};

// Reads TEST_TIME_UNIT, TEST_TIME_INTEGRATION and TEST_TIME_DOCTEST ("WARN_MS,CRITICAL_MS").
// A malformed setting panics on the calling thread.
TimeLimits read_time_limits(bool enforce);

Duration warn_time(const TimeLimits& limits, TestKind kind);
Duration critical_time(const TimeLimits& limits, TestKind kind);
bool is_warn(const TimeLimits& limits, TestKind kind, Duration measured);
bool is_critical(const TimeLimits& limits, TestKind kind, Duration measured);

RUNNER_END_NAMESPACE

RUNNER_BEGIN_NAMESPACE
// One setting's value to its pair, or the failure message (the panic text of read_time_limits).
std::variant<TimeLimitPair, std::string> parse_time_limit_pair(std::string_view name,
                                                                std::string_view value);
RUNNER_END_NAMESPACE
