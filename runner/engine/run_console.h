#pragma once

#include <vector>

#include "core/io_error.h"
#include "core/run_options.h"
#include "runner/test_case.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// Runs the selected cases and reports them; the flag is true when no check failed.
IoValue<bool> run_console(const RunOptions& options, const std::vector<TestCase>& cases);

RUNNER_END_NAMESPACE
