/*
 * Builds the report writer for a run or a listing from the requested format, and adds a JUnit copy
 * to an existing writer. make_run_writer passes the driver's settings only to the console formats
 * that use them. with_junit_copy either extends a JUnit writer in place or pairs the writer with a
 * new JUnit writer through a TeeWriter.
 */
#include "report/writers.h"

#include "report/json_writer.h"
#include "report/junit_writer.h"
#include "report/pretty_writer.h"
#include "report/tee_writer.h"
#include "report/terse_writer.h"

RUNNER_BEGIN_NAMESPACE

std::unique_ptr<ReportWriter> make_run_writer(ReportFormat format, ConsoleOutput output,
                                              const WriterSettings& settings) {
  switch (format) {
    case ReportFormat::pretty:
      return std::make_unique<PrettyWriter>(std::move(output), settings.name_width,
                                            settings.time_limits, settings.parallel);
    case ReportFormat::terse:
      return std::make_unique<TerseWriter>(std::move(output), settings.name_width,
                                           settings.parallel);
    case ReportFormat::json:
      return std::make_unique<JsonWriter>(std::move(output));
    case ReportFormat::junit:
      return std::make_unique<JunitWriter>(std::move(output));
  }
  // Reached only for a format value outside the listed cases, and the caller then gets a null
  // writer.
  return nullptr;
}

std::unique_ptr<ReportWriter> with_junit_copy(std::unique_ptr<ReportWriter> writer,
                                              ConsoleOutput xml_output) {
  // Read by tools, not people: one section per output keeps the document the output's size.
  if (auto* junit = dynamic_cast<JunitWriter*>(writer.get())) {
    // The existing writer is returned after gaining a second output, so no second set of results
    // is kept.
    junit->add_copy(std::move(xml_output), CdataForm::whole);
    return writer;
  }
  return std::make_unique<TeeWriter>(
      std::move(writer), std::make_unique<JunitWriter>(std::move(xml_output), CdataForm::whole));
}

std::unique_ptr<ReportWriter> make_listing_writer(ReportFormat format, ConsoleOutput output) {
  // Listings are never parallel and never padded, and the caller gives them an output without
  // colour.
  switch (format) {
    case ReportFormat::terse:
      // A width of 0 and no parallelism: benchmark names get no padding and are written when the
      // check starts.
      return std::make_unique<TerseWriter>(std::move(output), 0, false);
    case ReportFormat::json:
      return std::make_unique<JsonWriter>(std::move(output));
    case ReportFormat::pretty:
    case ReportFormat::junit:
      break;
  }
  // Pretty, junit and any other value all get a pretty writer without time limits, so no times are
  // shown.
  return std::make_unique<PrettyWriter>(std::move(output), 0, std::nullopt, false);
}

RUNNER_END_NAMESPACE
