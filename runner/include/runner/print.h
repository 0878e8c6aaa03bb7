#pragma once

#include <string_view>

#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// Print to standard output / standard error. While a check runs with capture on, the text goes
// to the check's captured output instead; std::cout, std::cerr and std::clog behave the same.
// printf and write(2) bypass capture.
void print(std::string_view text);
void eprint(std::string_view text);

RUNNER_END_NAMESPACE
