#pragma once

#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// Runs every RUNNER_BEFORE_ALL on the calling (main) thread, up to the first that fails. Its
// output and report go to standard error with "error: before-all 'NAME' failed; no check was
// run"; false then, and the caller ends the process with status 101.
bool run_before_all_hooks(bool capture);

// Runs every RUNNER_AFTER_ALL, all of them even when one fails. A failed one writes its output
// and report to standard error with "error: after-all 'NAME' failed" and fails the run.
// Returns whether all passed.
bool run_after_all_hooks(bool capture);

RUNNER_END_NAMESPACE
