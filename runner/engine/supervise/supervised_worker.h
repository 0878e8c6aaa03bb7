#pragma once

#include <string>
#include <vector>

#include "core/run_options.h"
#include "runner/test_case.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// The environment entry through which a supervisor hands a worker its three pipe ends and its
// own process id: "<plan fd>,<message fd>,<last report fd>,<supervisor pid>".
inline constexpr const char* kWorkerMarker = "__RUNNER_SUPERVISED_WORKER";

// This process was started by a supervisor to run checks.
bool is_supervised_worker();

// Reads the plan from the supervisor, runs it with the in-process scheduler and sends every
// started, timed-out and finished event back; then ends the process.
[[noreturn]] void run_supervised_worker(const RunOptions& options,
                                        const std::vector<TestCase>& cases);

RUNNER_END_NAMESPACE
