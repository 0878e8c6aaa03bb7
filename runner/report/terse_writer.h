#pragma once

#include <cstddef>

#include "core/report_writer.h"
#include "report/console_output.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// The compact console report: one character per passing or ignored check, a line of its own
// for every failure, and the default report's summary at the end.
class TerseWriter final : public ReportWriter {
 public:
  // Characters on a line before its progress text is one less than this.
  static constexpr std::size_t line_constant = 88;

  TerseWriter(ConsoleOutput output, std::size_t name_width, bool parallel);

  IoResult on_test_discovered(const CaseDescriptor& descriptor,
                              std::string_view kind_text) override;
  IoResult on_run_start(std::size_t count, std::optional<std::uint64_t> shuffle_seed) override;
  IoResult on_test_start(const CaseDescriptor& descriptor) override;
  IoResult on_timeout(const CaseDescriptor& descriptor) override;
  IoResult on_result(const CaseDescriptor& descriptor, const TestOutcome& outcome,
                     const std::optional<Duration>& exec_time, std::string_view captured_output,
                     const RunTally& tally) override;
  IoValue<bool> on_run_finish(const RunTally& tally) override;
  IoResult on_merged_doctest_times(double total_seconds, double compile_seconds) override;

 private:
  IoResult write_short_result(std::string_view character, unsigned colour);
  IoResult write_failure_line(const CaseDescriptor& descriptor);
  IoResult write_progress();

  ConsoleOutput output_;
  std::size_t name_width_;
  bool parallel_;
  std::size_t results_written_ = 0;
  std::size_t column_ = 0;
  std::size_t total_checks_ = 0;
};

RUNNER_END_NAMESPACE
