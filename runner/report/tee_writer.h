#pragma once

#include <memory>

#include "core/report_writer.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// Sends every event to two writers: the console report and a second copy (the JUnit document a
// distributed test runner asks for in XML_OUTPUT_FILE). The first writer's answer decides.
class TeeWriter final : public ReportWriter {
 public:
  TeeWriter(std::unique_ptr<ReportWriter> first, std::unique_ptr<ReportWriter> second)
      : first_(std::move(first)), second_(std::move(second)) {}

  IoResult on_discovery_start() override;
  IoResult on_test_discovered(const CaseDescriptor& descriptor,
                              std::string_view kind_text) override;
  IoResult on_discovery_finish(const ListingCounts& counts) override;
  IoResult on_run_start(std::size_t count, std::optional<std::uint64_t> shuffle_seed) override;
  IoResult on_test_start(const CaseDescriptor& descriptor) override;
  IoResult on_timeout(const CaseDescriptor& descriptor) override;
  IoResult on_result(const CaseDescriptor& descriptor, const TestOutcome& outcome,
                     const std::optional<Duration>& exec_time, std::string_view captured_output,
                     const RunTally& tally) override;
  IoResult on_attempts(const CaseDescriptor& descriptor,
                       const std::vector<FailedAttempt>& attempts) override;
  IoValue<bool> on_run_finish(const RunTally& tally) override;
  IoResult on_merged_doctest_times(double total_seconds, double compile_seconds) override;

 private:
  std::unique_ptr<ReportWriter> first_;
  std::unique_ptr<ReportWriter> second_;
};

RUNNER_END_NAMESPACE
