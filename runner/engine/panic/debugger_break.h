#pragma once

#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// With TEST_BREAK_ON_FAILURE set and a debugger attached to the process, stops the calling
// thread in it (SIGTRAP) the first time a failure is reported; a later failure, or a process
// that no debugger traces, goes on as if the setting were absent. Called where the failure is
// reported, a few frames inside the failing line.
void break_into_debugger_on_failure();

// Whether a tracer (a debugger) is attached to this process.
bool debugger_attached();

RUNNER_END_NAMESPACE
