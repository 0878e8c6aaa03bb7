#pragma once

#include "core/outcome.h"
#include "core/run_options.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// When --fail-fast ends a run, decided alike in this process and by a supervisor.

// A check reported with this outcome stops the run.
bool stops_run(const RunOptions& options, const TestOutcome& outcome);

// A fault outside any check's report (a thread that failed after its check ended, a worker
// that died between checks) stops the run: nothing more starts.
bool fault_stops_run(const RunOptions& options, bool faulted);

RUNNER_END_NAMESPACE
