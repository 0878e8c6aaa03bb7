#include "cli/listing.h"

#include <optional>
#include <string>

#include "cli/selection.h"
#include "core/output_file.h"
#include "report/console_output.h"
#include "report/writers.h"

RUNNER_BEGIN_NAMESPACE

IoResult list_cases(const RunOptions& options, const std::vector<TestCase>& cases) {
  std::unique_ptr<ReportWriter> writer =
      make_listing_writer(options.format, open_console_output(/*colour_in_use=*/false));
  return list_with_writer(options, cases, *writer);
}

IoResult list_with_writer(const RunOptions& options, const std::vector<TestCase>& cases,
                          ReportWriter& writer) {
  // The log file exists (truncated) before anything of the listing is written.
  std::optional<OutputFile> log;
  if (options.logfile) {
    IoValue<OutputFile> created = OutputFile::create(*options.logfile, "--logfile");
    if (!created.ok()) return created.error();
    log.emplace(std::move(created.value()));
  }

  RUNNER_TRY(writer.on_discovery_start());

  // A listing shows the cases as registered: benchmarks are not converted, nothing is shuffled.
  // One descriptor at a time, not a copy of the selected suite.
  ListingCounts counts;
  for (std::size_t position : selected_positions(options, cases)) {
    const TestCase& test_case = cases[position];
    CaseDescriptor descriptor = test_case.descriptor;
    apply_ignored_mode(options, descriptor);
    // Tags are shown only on request, so that a listing's bytes stay as they were.
    if (!options.list_tags) descriptor.tags = {};
    std::string_view kind = kind_text(test_case.body);
    if (test_case.body.is_benchmark()) {
      ++counts.benchmarks;
    } else {
      ++counts.tests;
    }
    if (descriptor.ignore) ++counts.ignored;
    RUNNER_TRY(writer.on_test_discovered(descriptor, kind));
    if (log) {
      RUNNER_TRY(log->write(std::string(kind) + " " + std::string(descriptor.name) + "\n"));
    }
  }
  return writer.on_discovery_finish(counts);
}

RUNNER_END_NAMESPACE
