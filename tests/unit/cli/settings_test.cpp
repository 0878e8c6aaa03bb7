/*
 * Tests the readers that turn environment variables into settings, with env_of supplying a fixed
 * table in place of the process environment. Process settings cover the backtrace style and the
 * stack size for check threads. Run settings fill RunOptions fields that hold either a value or a
 * stop message built from the variable's name and text. Each table row sets one variable and
 * checks the field that results.
 */
#include "cli/settings.h"

#include <gtest/gtest.h>
#include <limits.h>

#include <map>

#include "unit/cli/env_table.h"

namespace runner {
namespace {

TEST(ProcessSettings, BacktraceStyleFollowsTheSetting) {
  // Only the exact texts "0" and "full" are special; any other present value, even "", "00" or
  // "FULL", selects the brief style.
  const std::pair<std::optional<std::string>, BacktraceStyle> cases[] = {
      {std::nullopt, BacktraceStyle::off}, {"0", BacktraceStyle::off},
      {"full", BacktraceStyle::full},      {"1", BacktraceStyle::brief},
      {"", BacktraceStyle::brief},         {"FULL", BacktraceStyle::brief},
      {"00", BacktraceStyle::brief},
  };
  for (const auto& [setting, style] : cases) {
    std::map<std::string, std::string> env;
    if (setting) env["TEST_BACKTRACE"] = *setting;
    EXPECT_EQ(read_process_settings(env_of(env)).backtrace, style) << setting.value_or("<absent>");
  }
}

TEST(ProcessSettings, StackSizeFollowsTheNumberRule) {
  // Only decimal digits with an optional leading plus that fit in size_t are accepted. A leading
  // space, a minus sign, a lone plus or an overflow falls back to 2u << 20, which is 2097152
  // bytes.
  const std::pair<std::optional<std::string_view>, std::size_t> cases[] = {
      {std::nullopt, 2u << 20}, {"65536", 65536},
      {"+65536", 65536},        {"0", 0},
      {"abc", 2u << 20},        {"+", 2u << 20},
      {"", 2u << 20},           {"-1", 2u << 20},
      {" 1", 2u << 20},         {"99999999999999999999", 2u << 20},
  };
  for (const auto& [setting, size] : cases) {
    EXPECT_EQ(check_stack_size_from_setting(setting), size) << setting.value_or("<absent>");
  }
  // What threads get is never below what the system accepts.
  EXPECT_EQ(read_process_settings(env_of({{"TEST_MIN_STACK", "0"}})).check_stack_size,
            static_cast<std::size_t>(PTHREAD_STACK_MIN));
}

// The settings a run needs: a bad value is kept as the run's stop message, never raised while
// the options are read (a listing does not stop for it).
TEST(RunSettings, ValuesAndStopMessages) {
  struct Case {
    const char* name;
    const char* value;
    // For refused rows the value read back must equal an empty optional, and the stop message must
    // name the variable and quote its text.
    std::optional<std::uint64_t> expected;  // absent: the stop message is expected
  };
  // Leading zeros and one plus sign are accepted. Zero, a lone sign, a leading space, a minus sign
  // and 2^64 (one past the largest uint64) are refused.
  const Case cases[] = {
      {"TEST_THREADS", "4", 4},
      {"TEST_THREADS", "+2", 2},
      {"TEST_THREADS", "007", 7},
      {"TEST_THREADS", "0", std::nullopt},
      {"TEST_THREADS", "+0", std::nullopt},
      {"TEST_THREADS", "", std::nullopt},
      {"TEST_THREADS", "+", std::nullopt},
      {"TEST_THREADS", "-1", std::nullopt},
      {"TEST_THREADS", " 2", std::nullopt},
      {"TEST_THREADS", "two", std::nullopt},
      {"TEST_THREADS", "18446744073709551616", std::nullopt},
      {"TEST_KILL_AFTER", "30", 30},
      {"TEST_KILL_AFTER", "0", std::nullopt},
      {"TEST_KILL_AFTER", "soon", std::nullopt},
  };
  for (const auto& c : cases) {
    RunOptions options;
    read_run_settings(options, env_of({{c.name, c.value}}));
    const bool threads = std::string_view(c.name) == "TEST_THREADS";
    // threads_setting.value is wrapped in an optional so that both variables are compared in the
    // same way.
    std::optional<std::uint64_t> value =
        threads ? std::optional<std::uint64_t>(options.threads_setting.value)
                : options.kill_after.value;
    std::optional<std::string> stop = threads ? options.threads_setting.stop
                                              : options.kill_after.stop;
    EXPECT_EQ(value, c.expected) << c.name << "=" << c.value;
    if (c.expected) {
      EXPECT_EQ(stop, std::nullopt) << c.name << "=" << c.value;
    } else {
      EXPECT_EQ(stop, std::string(c.name) + " is `" + c.value + "`, should be a positive integer.")
          << c.name << "=" << c.value;
    }
  }
}

// TEST_REPEAT counts rounds (at least one); TEST_RETRIES counts further attempts (0 allowed).
TEST(RunSettings, RepeatAndRetryCounts) {
  struct Case {
    const char* name;
    const char* value;
    std::optional<std::uint64_t> expected;
    const char* stop;  // the message's end, when the value is refused
  };
  // TEST_RETRIES accepts 0 and its refusal asks only for a number, while TEST_REPEAT refuses 0 as
  // not positive.
  const Case cases[] = {
      {"TEST_REPEAT", "3", 3, nullptr},
      {"TEST_REPEAT", "0", std::nullopt, "should be a positive integer."},
      {"TEST_REPEAT", "twice", std::nullopt, "should be a positive integer."},
      {"TEST_RETRIES", "2", 2, nullptr},
      {"TEST_RETRIES", "0", 0, nullptr},
      {"TEST_RETRIES", "-1", std::nullopt, "should be a number."},
  };
  for (const auto& c : cases) {
    RunOptions options;
    read_run_settings(options, env_of({{c.name, c.value}}));
    const bool repeat = std::string_view(c.name) == "TEST_REPEAT";
    std::optional<std::uint64_t> value =
        repeat ? options.repeat.value : std::optional<std::uint64_t>(options.retries.value);
    std::optional<std::string> stop = repeat ? options.repeat.stop : options.retries.stop;
    EXPECT_EQ(value, c.expected) << c.name << "=" << c.value;
    EXPECT_EQ(stop, c.stop ? std::optional<std::string>(std::string(c.name) + " is `" + c.value +
                                                        "`, " + c.stop)
                           : std::nullopt)
        << c.name << "=" << c.value;
  }
  // Absence and "0" leave repeat-until-fail off; "1" turns it on.
  const std::pair<std::optional<std::string>, bool> until_fail[] = {
      {std::nullopt, false}, {"0", false}, {"1", true}};
  for (const auto& [setting, on] : until_fail) {
    std::map<std::string, std::string> env;
    if (setting) env["TEST_REPEAT_UNTIL_FAIL"] = *setting;
    RunOptions options;
    read_run_settings(options, env_of(env));
    EXPECT_EQ(options.repeat_until_fail, on) << setting.value_or("<absent>");
  }
}

TEST(RunSettings, SupervisionIsOnUnlessZeroOrAbsent) {
  // Any present value other than "0" turns supervision on, including the empty string and "yes".
  const std::pair<std::optional<std::string>, bool> cases[] = {
      {std::nullopt, false}, {"0", false}, {"1", true}, {"", true}, {"yes", true}};
  for (const auto& [setting, on] : cases) {
    std::map<std::string, std::string> env;
    if (setting) env["TEST_SUPERVISE"] = *setting;
    RunOptions options;
    read_run_settings(options, env_of(env));
    EXPECT_EQ(options.supervise, on) << setting.value_or("<absent>");
  }
}

}  // namespace
}  // namespace runner
