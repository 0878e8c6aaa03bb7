#pragma once

#include <string>
#include <variant>
#include <vector>

#include "core/run_options.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// The help text was written to standard output.
struct HelpShown {};

// An error message for "error: {}\n".
struct OptionError {
  std::string message;
};

using ParseOutcome = std::variant<RunOptions, HelpShown, OptionError>;

// Reads the arguments (element 0 is the program path) and the environment settings.
ParseOutcome parse_command_line(const std::vector<std::string>& args);

RUNNER_END_NAMESPACE
