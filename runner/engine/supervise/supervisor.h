#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/io_error.h"
#include "core/output_file.h"
#include "core/run_options.h"
#include "runner/test_case.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// Runs the selected checks in a worker process (this executable started again with `args`)
// while this process selects, orders and reports (TEST_SUPERVISE). A bad TEST_KILL_AFTER
// stops the process with a panic. A worker that dies or hangs fails the checks
// it was running and a new one takes over the rest. The flag is true when no check failed.
IoValue<bool> run_supervised(const RunOptions& options, const std::vector<TestCase>& cases,
                             const std::vector<std::string>& args,
                             std::optional<OutputFile> xml_file = std::nullopt);

RUNNER_END_NAMESPACE
