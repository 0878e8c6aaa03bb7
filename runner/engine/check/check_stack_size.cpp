/*
 * Works out the stack size for check threads from the TEST_MIN_STACK setting, and falls back to
 * the default when the setting is absent or not a number; the size is computed once per process.
 */
#include "engine/check/check_stack_size.h"

#include <limits.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <variant>

#include "core/number.h"
#include "core/text.h"

RUNNER_BEGIN_NAMESPACE

std::size_t check_stack_size_from_setting(std::optional<std::string_view> setting) {
  if (!setting) return kDefaultCheckStackSize;
  auto parsed = parse_unsigned(*setting);
  if (const auto* bytes = std::get_if<std::uint64_t>(&parsed)) {
    // A value beyond size_t's range is clamped, so on a 32-bit size_t a setting of 2^40 gives the
    // largest size_t.
    return static_cast<std::size_t>(
        std::min<std::uint64_t>(*bytes, std::numeric_limits<std::size_t>::max()));
  }
  return kDefaultCheckStackSize;
}

std::size_t check_stack_size() {
  static const std::size_t size = [] {
    std::optional<std::string> setting = env_text("TEST_MIN_STACK");
    std::size_t wanted = check_stack_size_from_setting(
        setting ? std::optional<std::string_view>(*setting) : std::nullopt);
    // Raised to PTHREAD_STACK_MIN, so a setting of 0 still gives a stack the system accepts.
    return std::max<std::size_t>(wanted, PTHREAD_STACK_MIN);
  }();
  return size;
}

RUNNER_END_NAMESPACE
