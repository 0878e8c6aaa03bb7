#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/command_line.h"
#include "cli/option_reader.h"
#include "core/run_options.h"
#include "core/time_limits.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// The runner's options in help order, the hidden `nocapture` row last.
OptionTable runner_option_table();

// The whole text printed for -h/--help; `program` is element 0 of the argument list.
std::string runner_help_text(std::string_view program);

// Where the interpretation reads the environment, so that it can be exercised without
// touching the process environment.
struct Environment {
  // A setting's value; absent when unset (or not valid UTF-8).
  std::function<std::optional<std::string>(const char* name)> setting;
  // The time limits from TEST_TIME_UNIT, TEST_TIME_INTEGRATION and TEST_TIME_DOCTEST; called
  // only when --report-time or --ensure-time is given. May stop the process.
  std::function<TimeLimits(bool enforce)> time_limits;
};

// Help was asked for; the text still has to be written.
struct HelpRequested {
  std::string text;
};

// A bad environment value: the process stops with a panic carrying this message.
struct SettingStop {
  std::string message;
};

using Interpretation = std::variant<RunOptions, HelpRequested, OptionError, SettingStop>;

// Reads the arguments (element 0 is the program path) and decides help, an error, a stop or
// the run options. Has no effects besides calling `environment`.
Interpretation interpret_command_line(const std::vector<std::string>& args,
                                      const Environment& environment);

RUNNER_END_NAMESPACE
