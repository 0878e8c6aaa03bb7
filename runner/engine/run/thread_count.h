#pragma once

#include <cstddef>

#include "core/run_options.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// How many checks may run at once: the option, else TEST_THREADS (panics when invalid), else
// the processors available to the process.
std::size_t thread_count(const RunOptions& options);

RUNNER_END_NAMESPACE
