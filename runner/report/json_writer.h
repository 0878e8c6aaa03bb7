#pragma once

#include "core/report_writer.h"
#include "report/console_output.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// The machine-read event stream: one JSON object per line, each handed over in one write.
class JsonWriter final : public ReportWriter {
 public:
  explicit JsonWriter(ConsoleOutput output);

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
  ConsoleOutput output_;
  // The earlier attempts of the result that comes next, as a JSON array.
  std::string attempts_;
  std::size_t attempt_count_ = 0;
};

RUNNER_END_NAMESPACE
