#pragma once

#include <string_view>

#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// Print to standard output / standard error. While a check runs with capture on, the text goes
// to the check's captured output instead; std::cout, std::cerr, std::clog, C stdio (printf,
// puts, fwrite to stdout or stderr) and wide output behave the same. Only write(2) to the
// descriptors themselves bypasses capture.
void print(std::string_view text);
void eprint(std::string_view text);

RUNNER_END_NAMESPACE
