#pragma once

#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// While an in-process run is on: a check that crashes the process (a fatal signal) writes its
// crash report, then wakes the main thread, which reports the checks still running and ends the
// run's reports (the failures known so far, the JSON stream's last event, the JUnit document)
// before the process dies of the crash. The crashing thread waits for that a few seconds at most.
void install_crash_epilogue();
void remove_crash_epilogue();

// For the main thread once the run's reports are written after a crash: lets the crashing
// thread end the process. Does not return.
[[noreturn]] void finish_crash_epilogue();

RUNNER_END_NAMESPACE
