#pragma once

#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// Flushes standard output and ends the process at once, without running static destructors:
// check threads may still be running (after fail-fast or an output error).
[[noreturn]] void end_process(int status);

// Aborts after the process's last report has been written (a panic that cannot be caught, a
// stack overflow): the handler of the abort signal then adds nothing. Safe in a signal handler.
[[noreturn]] void abort_after_report();

// True once abort_after_report has been called. Safe in a signal handler.
bool last_report_written();

RUNNER_END_NAMESPACE
