#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/terminfo/terminal_environment.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// A name that can only ever mean a file directly inside a database's subdirectory: not empty,
// not "." or "..", and without "/" (or a NUL byte, which would end the path early).
bool is_terminal_name(std::string_view name);

// The directories searched for terminal descriptions, in order (whether or not they exist).
std::vector<std::string> terminfo_search_directories(const TerminfoSearchEnvironment& environment);

// The path of the description of terminal `name`: in each existing directory, the
// first-character subdirectory before the hexadecimal one. Nothing when no file is found or
// `name` is not a terminal name.
std::optional<std::string> find_terminal_description(const std::string& name,
                                                     const TerminfoSearchEnvironment& environment);

RUNNER_END_NAMESPACE
