#pragma once

#include <chrono>
#include <cstddef>
#include <vector>

#include "core/io_error.h"
#include "core/report_writer.h"
#include "core/run_options.h"
#include "core/run_tally.h"
#include "engine/run/scheduler.h"
#include "runner/test_case.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// Width to which benchmark names are padded: the name length of the last registered benchmark
// with the longest name, 0 when there is none.
std::size_t name_width(const std::vector<TestCase>& cases);

// Every scheduled case has been reported once, unless fail-fast or an interruption cut the run
// short. A mismatch is a fault of the runner itself and panics.
void verify_tally(const RunOptions& options, const RunTally& tally);

// Runs the cases and reports them to `writer`: opens the log file, keeps the tally, and returns
// the writer's closing answer (true when no check failed) or the first output error.
IoValue<bool> run_with_writer(const RunOptions& options, const std::vector<TestCase>& cases,
                              ReportWriter& writer, const Launcher& launch,
                              std::chrono::milliseconds warning_time = kWarningTime);

// The same, with the planned checks run by `execute`.
IoValue<bool> run_with_writer(const RunOptions& options, const std::vector<TestCase>& cases,
                              ReportWriter& writer, const PlanExecutor& execute);

RUNNER_END_NAMESPACE
