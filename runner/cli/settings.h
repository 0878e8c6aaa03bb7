#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/process_settings.h"
#include "core/run_options.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// Where settings come from: the process environment in a run, a table in tests. A value that is
// not valid UTF-8 is absent.
using EnvLookup = std::function<std::optional<std::string>(const char*)>;

// The environment settings besides those of the command line's own groups, each read here and
// nowhere else.

// TEST_BACKTRACE, TEST_MIN_STACK and TEST_BREAK_ON_FAILURE: for the whole process (see
// process_settings.h).
ProcessSettings read_process_settings(const EnvLookup& env);

// TEST_SUPERVISE, TEST_KILL_AFTER, TEST_THREADS, TEST_TAGS, TEST_LIST_TAGS, TEST_REPEAT,
// TEST_REPEAT_UNTIL_FAIL and TEST_RETRIES, into the options. A bad value is kept as
// the message a run stops with, so that a listing does not stop for it.
void read_run_settings(RunOptions& options, const EnvLookup& env);

// TEST_BACKTRACE: absent or "0" -> off (the one-time hint only); "full" -> full; anything else
// (even "") -> brief.
BacktraceStyle backtrace_style_from_setting(std::optional<std::string_view> setting);

// TEST_MIN_STACK in bytes: a number by the unsigned number rule, otherwise (absent, "abc", "+")
// the default. read_process_settings() raises it to the system's minimum for a thread.
std::size_t check_stack_size_from_setting(std::optional<std::string_view> setting);

RUNNER_END_NAMESPACE
