#pragma once

#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// Process-wide preparation done at start-up: the capturing std::cout/std::cerr/std::clog
// buffers, the report for exceptions reaching std::terminate, the stack-overflow report
// (alternate signal stack of the calling thread; threads started later get theirs when they
// start) and the report naming a check that dies of a fatal signal. Safe to call more than once.
void install_process_hooks();

RUNNER_END_NAMESPACE
