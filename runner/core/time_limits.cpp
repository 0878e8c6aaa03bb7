/*
 * Turns the TEST_TIME_* environment settings into warn and critical durations per test kind and
 * answers whether a measured time reaches them. read_time_limits starts from the TimeLimits
 * defaults, replaces each pair whose setting is present and valid UTF-8, and panics on a malformed
 * one; the lookups then pick the pair by kind.
 */
#include "core/time_limits.h"

#include "core/number.h"
#include "core/text.h"
#include "runner/panic.h"

RUNNER_BEGIN_NAMESPACE

std::variant<TimeLimitPair, std::string> parse_time_limit_pair(std::string_view name,
                                                                std::string_view value) {
  auto comma = value.find(',');
  if (comma == std::string_view::npos) {
    return "Duration variable " + std::string(name) +
           " expected to have 2 numbers separated by comma, but got " + std::string(value);
  }
  // Split at the first comma: "50,100" gives 50 and 100 milliseconds as warn and critical.
  std::string_view parts[2] = {value.substr(0, comma), value.substr(comma + 1)};
  std::uint64_t millis[2];
  for (int i = 0; i < 2; ++i) {
    auto parsed = parse_unsigned(parts[i]);
    if (!std::holds_alternative<std::uint64_t>(parsed)) {
      return "Duration value in variable " + std::string(name) +
             " is expected to be a number, but got " + std::string(parts[i]);
    }
    millis[i] = std::get<std::uint64_t>(parsed);
  }
  TimeLimitPair pair{Duration::from_millis(millis[0]), Duration::from_millis(millis[1])};
  // Equal limits are accepted; only critical below warn is an error.
  if (pair.critical < pair.warn) {
    return std::string("Test execution warn time should be less or equal to the critical time");
  }
  return pair;
}

TimeLimits read_time_limits(bool enforce) {
  TimeLimits limits;
  limits.enforce = enforce;
  struct Setting {
    const char* name;
    TimeLimitPair* pair;
  };
  const Setting settings[] = {{"TEST_TIME_UNIT", &limits.unit},
                              {"TEST_TIME_INTEGRATION", &limits.integration},
                              {"TEST_TIME_DOCTEST", &limits.documentation}};
  for (const Setting& setting : settings) {
    auto value = env_text(setting.name);
    // An unset or non-UTF-8 setting keeps the default pair.
    if (!value) continue;
    auto parsed = parse_time_limit_pair(setting.name, *value);
    if (auto* message = std::get_if<std::string>(&parsed)) panic(*message);
    *setting.pair = std::get<TimeLimitPair>(parsed);
  }
  return limits;
}

namespace {

const TimeLimitPair& pair_for(const TimeLimits& limits, TestKind kind) {
  // Fixed pair for the unknown kind; no setting changes it.
  static const TimeLimitPair unknown{Duration{60, 0}, Duration{120, 0}};
  switch (kind) {
    case TestKind::unit: return limits.unit;
    case TestKind::integration: return limits.integration;
    case TestKind::documentation: return limits.documentation;
    case TestKind::unknown: return unknown;
  }
  // Reached only for a value outside the enumerators.
  return unknown;
}

}  // namespace

Duration warn_time(const TimeLimits& limits, TestKind kind) { return pair_for(limits, kind).warn; }

Duration critical_time(const TimeLimits& limits, TestKind kind) {
  return pair_for(limits, kind).critical;
}

bool is_warn(const TimeLimits& limits, TestKind kind, Duration measured) {
  // Inclusive: a time equal to the limit already counts.
  return measured >= warn_time(limits, kind);
}

bool is_critical(const TimeLimits& limits, TestKind kind, Duration measured) {
  return measured >= critical_time(limits, kind);
}

RUNNER_END_NAMESPACE
