/*
 * Both rules stop a run only under fail-fast: either a failing outcome or a fault does it.
 */
#include "engine/run/run_stop.h"

RUNNER_BEGIN_NAMESPACE

bool stops_run(const RunOptions& options, const TestOutcome& outcome) {
  return options.fail_fast && outcome.is_failure();
}

bool fault_stops_run(const RunOptions& options, bool faulted) {
  return options.fail_fast && faulted;
}

RUNNER_END_NAMESPACE
