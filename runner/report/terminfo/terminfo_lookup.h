#pragma once

#include <optional>
#include <string>
#include <vector>

#include "report/terminfo/terminal_environment.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// The directories searched for terminal descriptions, in order (whether or not they exist).
std::vector<std::string> terminfo_search_directories(const TerminfoSearchEnvironment& environment);

// The path of the description of terminal `name`: in each existing directory, the
// first-character subdirectory before the hexadecimal one. Nothing when no file is found.
std::optional<std::string> find_terminal_description(const std::string& name,
                                                     const TerminfoSearchEnvironment& environment);

RUNNER_END_NAMESPACE
