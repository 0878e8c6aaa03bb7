#pragma once

#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// Process-wide preparation done at start-up: the capturing std::cout/std::cerr/std::clog
// buffers, the report for exceptions reaching std::terminate, and the stack-overflow report
// (alternate signal stack of the calling thread; threads started later get theirs when they
// start). Safe to call more than once.
void install_process_hooks();

RUNNER_END_NAMESPACE
