/*
 * Declares the console report writer, a final ReportWriter that overrides the listing, run,
 * per-test, timeout, result, summary and doctest timing hooks and keeps the inherited
 * on_discovery_start and on_attempts. Everything it needs is passed to the constructor and held
 * for the writer's lifetime. Two private helpers split the writing of one result into its outcome
 * word and its execution time.
 */
#pragma once

#include <cstddef>
#include <optional>

#include "core/report_writer.h"
#include "core/time_limits.h"
#include "report/console_output.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// The default console report: one line per check, sections and a summary at the end.
class PrettyWriter final : public ReportWriter {
 public:
  PrettyWriter(ConsoleOutput output, std::size_t name_width, std::optional<TimeLimits> time_limits,
               bool parallel);

  IoResult on_test_discovered(const CaseDescriptor& descriptor,
                              std::string_view kind_text) override;
  IoResult on_discovery_finish(const ListingCounts& counts) override;
  IoResult on_run_start(std::size_t count, std::optional<std::uint64_t> shuffle_seed) override;
  IoResult on_test_start(const CaseDescriptor& descriptor) override;
  IoResult on_timeout(const CaseDescriptor& descriptor) override;
  IoResult on_result(const CaseDescriptor& descriptor, const TestOutcome& outcome,
                     const std::optional<Duration>& exec_time, std::string_view captured_output,
                     const RunTally& tally) override;
  // Unlike the other hooks, this one answers with a bool beside the I/O status.
  IoValue<bool> on_run_finish(const RunTally& tally) override;
  IoResult on_merged_doctest_times(double total_seconds, double compile_seconds) override;

 private:
  IoResult write_outcome_word(const CaseDescriptor& descriptor, const TestOutcome& outcome);
  IoResult write_exec_time(const CaseDescriptor& descriptor, Duration exec_time);

  ConsoleOutput output_;
  std::size_t name_width_;
  std::optional<TimeLimits> time_limits_;
  bool parallel_;
};

RUNNER_END_NAMESPACE
