#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "core/io_error.h"
#include "core/output_file.h"
#include "core/run_options.h"
#include "engine/run/scheduler.h"
#include "runner/test_case.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

class ByteSink;

// Runs the selected cases and reports them; the flag is true when no check failed. The JUnit
// document also goes to `xml_file` when there is one (the file XML_OUTPUT_FILE names).
IoValue<bool> run_console(const RunOptions& options, const std::vector<TestCase>& cases,
                          std::optional<OutputFile> xml_file = std::nullopt);

// The same, with the planned checks run by `execute`, and the console report written to
// `stdout_sink` when one is given.
IoValue<bool> run_console(const RunOptions& options, const std::vector<TestCase>& cases,
                          const PlanExecutor& execute,
                          std::optional<OutputFile> xml_file = std::nullopt,
                          std::shared_ptr<ByteSink> stdout_sink = nullptr);

RUNNER_END_NAMESPACE
