#pragma once

#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// Before a run with capture on: the panic report guard (a panic that cannot be caught first
// writes the thread's captured output to stdout), C stdio output routed to the capture buffers,
// and the thread start guard (threads a check starts inherit its capture buffer).
void install_capture_guards();
// After the run: the panic report handler goes back to the standard one and C stdio to the
// original streams. The thread start guard stays until the process ends.
void remove_capture_guards();

RUNNER_END_NAMESPACE
