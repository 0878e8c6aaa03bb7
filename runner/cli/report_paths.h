#pragma once

#include <optional>
#include <string>

#include "core/run_options.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// Makes every report path of the options absolute (`--logfile`, XML_OUTPUT_FILE,
// TEST_SHARD_STATUS_FILE), once, before any check runs: a check that changes the working
// directory cannot move a report then. An error is one line naming the setting and the path.
std::optional<std::string> resolve_report_paths(RunOptions& options);

RUNNER_END_NAMESPACE
