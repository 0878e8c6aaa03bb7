#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include "core/report_writer.h"
#include "core/run_options.h"
#include "core/time_limits.h"
#include "report/console_output.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// What the run driver decides before building a console writer.
struct WriterSettings {
  std::size_t name_width = 0;
  bool parallel = false;
  std::optional<TimeLimits> time_limits;  // pretty only: times are shown when present
};

// The writer of a run's format; colour is the output's business.
std::unique_ptr<ReportWriter> make_run_writer(ReportFormat format, ConsoleOutput output,
                                              const WriterSettings& settings);

// `writer` that also writes the run's JUnit document to `xml_output` (the file XML_OUTPUT_FILE
// names), with each check's output in one CDATA section. A JUnit writer writes both documents
// from the results it holds once; another writer is paired with a JUnit writer of its own.
std::unique_ptr<ReportWriter> with_junit_copy(std::unique_ptr<ReportWriter> writer,
                                              ConsoleOutput xml_output);

// The writer of a listing: terse and json as themselves; pretty and junit as the pretty writer.
std::unique_ptr<ReportWriter> make_listing_writer(ReportFormat format, ConsoleOutput output);

RUNNER_END_NAMESPACE
