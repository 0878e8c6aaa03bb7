#pragma once

#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// Makes crash reports say where the fault happened: the innermost frame of the check's own code
// ("  at FILE:LINE in FUNCTION", or "  in FUNCTION+0xOFFSET" without debug information), the
// faulting address of a memory fault, and with TEST_BACKTRACE the crashing thread's backtrace.
// Reads nothing until a crash.
void install_crash_site_report();

RUNNER_END_NAMESPACE
