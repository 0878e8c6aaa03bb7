#pragma once

#include <vector>

#include "core/io_error.h"
#include "core/report_writer.h"
#include "core/run_options.h"
#include "runner/test_case.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// Writes the selected cases through the discovery operations of the format's writer.
IoResult list_cases(const RunOptions& options, const std::vector<TestCase>& cases);

// The listing after the writer is chosen: the log file (when asked for), selection, one
// discovery call per selected case and the counts.
IoResult list_with_writer(const RunOptions& options, const std::vector<TestCase>& cases,
                          ReportWriter& writer);

RUNNER_END_NAMESPACE
