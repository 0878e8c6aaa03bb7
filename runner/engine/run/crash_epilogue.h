#pragma once

#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// While an in-process run is on: a check that crashes the process (a fatal signal) or ends it
// through exit or quick_exit writes its report, then wakes the main thread, which reports the
// checks still running and ends the run's reports (the failures known so far, the JSON stream's
// last event, the JUnit document) before the process dies of the crash or ends with status 101.
// The crashing or exiting thread waits for that a few seconds at most.
void install_crash_epilogue();
void remove_crash_epilogue();

// For the main thread once the run's reports are written after a crash or an exit: lets the
// crashing or exiting thread end the process. Does not return.
[[noreturn]] void finish_crash_epilogue();

RUNNER_END_NAMESPACE
