#pragma once

#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// Before a run with capture on: the panic report guard (the report of a panic that cannot be
// caught goes into the thread's captured output, which the report of the check's end then
// shows on standard error) and C stdio output routed to the capture buffers. Threads a check
// starts inherit its capture buffer whether or not this ran: the thread start guard is always
// linked in.
void install_capture_guards();

// Writes the report of a check that ends the process by a panic that cannot be caught, with
// what it captured; set by the layer that reports a check's end.
using UncaughtPanicReport = void (*)();
void set_uncaught_panic_report(UncaughtPanicReport report);
// After the run: the panic report handler goes back to the standard one and C stdio to the
// original streams. The thread start guard stays until the process ends.
void remove_capture_guards();

RUNNER_END_NAMESPACE
