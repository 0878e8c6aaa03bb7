#pragma once

#include <vector>

#include "core/io_error.h"
#include "core/run_options.h"
#include "engine/scheduler.h"
#include "runner/test_case.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// Runs the selected cases and reports them; the flag is true when no check failed.
IoValue<bool> run_console(const RunOptions& options, const std::vector<TestCase>& cases);

// The same, with the planned checks run by `execute`.
IoValue<bool> run_console(const RunOptions& options, const std::vector<TestCase>& cases,
                          const PlanExecutor& execute);

RUNNER_END_NAMESPACE
