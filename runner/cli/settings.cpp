/*
 * Reads the environment settings that are not tied to command-line groups. Process-wide settings
 * become values directly, with fallbacks instead of errors. Run settings go through
 * positive_setting or count_setting, which put either a value or the message a run stops with into
 * a JudgedSetting, so a bad value only matters once a run starts. Switches count as on when set to
 * anything but "0".
 */
#include "cli/settings.h"

#include <limits.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <variant>

#include "cli/tag_selection.h"
#include "core/number.h"

RUNNER_BEGIN_NAMESPACE
namespace {

std::optional<std::string_view> view_of(const std::optional<std::string>& value) {
  return value ? std::optional<std::string_view>(*value) : std::nullopt;
}

// A positive number by the unsigned number rule, or the message "NAME is `VALUE`, should be a
// positive integer."
template <typename T>
JudgedSetting<T> positive_setting(const char* name, const std::optional<std::string>& value) {
  JudgedSetting<T> judged;
  // An unset variable leaves both value and stop empty.
  if (!value) return judged;
  auto parsed = parse_unsigned(*value);
  const auto* number = std::get_if<std::uint64_t>(&parsed);
  // Rejects text that does not parse, zero, and numbers too large for T. Example: TEST_THREADS=0
  // gives "TEST_THREADS is `0`, should be a positive integer."
  if (number == nullptr || *number == 0 || *number > std::numeric_limits<T>::max()) {
    judged.stop = std::string(name) + " is `" + *value + "`, should be a positive integer.";
  } else {
    judged.value = static_cast<T>(*number);
  }
  return judged;
}

// A number by the unsigned number rule (0 included), or the message "NAME is `VALUE`, should be
// a number."
template <typename T>
JudgedSetting<T> count_setting(const char* name, const std::optional<std::string>& value) {
  JudgedSetting<T> judged;
  if (!value) return judged;
  auto parsed = parse_unsigned(*value);
  const auto* number = std::get_if<std::uint64_t>(&parsed);
  // Same as positive_setting except that zero is accepted; TEST_RETRIES=0 gives the value 0.
  if (number == nullptr || *number > std::numeric_limits<T>::max()) {
    judged.stop = std::string(name) + " is `" + *value + "`, should be a number.";
  } else {
    judged.value = static_cast<T>(*number);
  }
  return judged;
}

}  // namespace

BacktraceStyle backtrace_style_from_setting(std::optional<std::string_view> setting) {
  if (!setting) return BacktraceStyle::off;
  // Only the exact "0" turns backtraces off; "00" or " 0" give brief.
  if (*setting == "0") return BacktraceStyle::off;
  if (*setting == "full") return BacktraceStyle::full;
  return BacktraceStyle::brief;
}

std::size_t check_stack_size_from_setting(std::optional<std::string_view> setting) {
  if (!setting) return kDefaultCheckStackSize;
  auto parsed = parse_unsigned(*setting);
  const auto* bytes = std::get_if<std::uint64_t>(&parsed);
  // An unparsable value falls back to the default instead of producing an error.
  if (bytes == nullptr) return kDefaultCheckStackSize;
  // Clamps instead of wrapping when std::size_t is narrower than 64 bits.
  return static_cast<std::size_t>(
      std::min<std::uint64_t>(*bytes, std::numeric_limits<std::size_t>::max()));
}

ProcessSettings read_process_settings(const EnvLookup& env) {
  ProcessSettings settings;
  settings.backtrace = backtrace_style_from_setting(view_of(env("TEST_BACKTRACE")));
  // The system refuses threads with less.
  settings.check_stack_size = std::max<std::size_t>(
      check_stack_size_from_setting(view_of(env("TEST_MIN_STACK"))), PTHREAD_STACK_MIN);
  std::optional<std::string> breaks = env("TEST_BREAK_ON_FAILURE");
  // Any value but "0", even an empty one, turns this on.
  settings.break_on_failure = breaks && *breaks != "0";
  return settings;
}

void read_run_settings(RunOptions& options, const EnvLookup& env) {
  std::optional<std::string> supervise = env("TEST_SUPERVISE");
  options.supervise = supervise && *supervise != "0";
  // These assignments replace whatever the options held, even when the variable is unset.
  options.kill_after = positive_setting<std::uint64_t>("TEST_KILL_AFTER", env("TEST_KILL_AFTER"));
  options.threads_setting = positive_setting<std::size_t>("TEST_THREADS", env("TEST_THREADS"));
  // An absent TEST_TAGS leaves options.tags as it was; a malformed one stores its stop message
  // there.
  if (std::optional<std::string> tags = env("TEST_TAGS")) options.tags = parse_tag_terms(*tags);
  std::optional<std::string> list_tags = env("TEST_LIST_TAGS");
  options.list_tags = list_tags && *list_tags != "0";
  options.repeat = positive_setting<std::uint64_t>("TEST_REPEAT", env("TEST_REPEAT"));
  std::optional<std::string> until_fail = env("TEST_REPEAT_UNTIL_FAIL");
  options.repeat_until_fail = until_fail && *until_fail != "0";
  options.retries = count_setting<std::size_t>("TEST_RETRIES", env("TEST_RETRIES"));
}

RUNNER_END_NAMESPACE
