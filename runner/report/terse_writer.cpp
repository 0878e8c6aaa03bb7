/*
 * Writes the compact console report. Passing and ignored checks appear as single coloured
 * characters packed onto lines, each line closed by a progress count. Failures and benchmarks get
 * lines of their own, followed by the end-of-run sections and the summary. The callbacks share
 * three counters: the results written, the position on the current line, and the total announced
 * at run start, which the progress text prints as written/total.
 */
#include "report/terse_writer.h"

#include <string>

#include "report/console_text.h"

RUNNER_BEGIN_NAMESPACE

TerseWriter::TerseWriter(ConsoleOutput output, std::size_t name_width, bool parallel)
    : output_(std::move(output)),
      name_width_(name_width),
      parallel_(parallel) {}

IoResult TerseWriter::on_test_discovered(const CaseDescriptor& descriptor,
                                         std::string_view kind_text) {
  return output_.write_flushed(discovered_line(descriptor, kind_text));
}

// The terse listing ends with its last case line.
IoResult TerseWriter::on_run_start(std::size_t count, std::optional<std::uint64_t> shuffle_seed) {
  // Kept as the denominator of every progress line.
  total_checks_ = count;
  return output_.write_flushed(run_start_line(count, shuffle_seed));
}

IoResult TerseWriter::on_test_start(const CaseDescriptor& descriptor) {
  // Only benchmark lines carry a name; in parallel it is written with the result instead.
  if (parallel_ || descriptor.alignment != NameAlignment::pad_right) return {};
  return output_.write_flushed(test_name_text(descriptor, name_width_));
}

IoResult TerseWriter::on_timeout(const CaseDescriptor& descriptor) {
  return output_.write_flushed(timeout_line(descriptor));
}

IoResult TerseWriter::on_result(const CaseDescriptor& descriptor, const TestOutcome& outcome,
                                const std::optional<Duration>& /*exec_time*/,
                                std::string_view /*captured_output*/, const RunTally& /*tally*/) {
  switch (outcome.kind) {
    case TestOutcome::Kind::passed:
      return write_short_result(".", Colour::green);
    case TestOutcome::Kind::ignored:
      return write_short_result("i", Colour::yellow);
    case TestOutcome::Kind::failed:
    case TestOutcome::Kind::failed_with_message:
    case TestOutcome::Kind::time_limit_exceeded:
      return write_failure_line(descriptor);
    case TestOutcome::Kind::measured:
      if (parallel_) RUNNER_TRY(output_.write_flushed(test_name_text(descriptor, name_width_)));
      RUNNER_TRY(output_.write_coloured("bench", Colour::cyan));
      return output_.write_flushed(": " + measurement_summary(outcome.bench) + "\n");
  }
  // A kind not listed above writes nothing.
  return {};
}

IoResult TerseWriter::write_short_result(std::string_view character, unsigned colour) {
  RUNNER_TRY(output_.write_coloured(character, colour));
  ++results_written_;
  ++column_;
  // column_ counts characters on the current line. With line_constant 88, the 87th character makes
  // column_ 87, and 87 % 88 == 87, so the progress text follows and write_progress resets column_
  // to 0.
  if (column_ % line_constant == line_constant - 1) return write_progress();
  return {};
}

IoResult TerseWriter::write_failure_line(const CaseDescriptor& descriptor) {
  // A failure gets a line of its own, so the current line of characters ends first.
  if (column_ != 0) RUNNER_TRY(write_progress());
  // A failure counts toward the progress numerator just as a character does.
  ++results_written_;
  RUNNER_TRY(output_.write_flushed(std::string(descriptor.name) + " --- "));
  RUNNER_TRY(output_.write_coloured("FAILED", Colour::red));
  return output_.write_flushed("\n");
}

// After 87 results out of 200, writes " 87/200" and a line feed.
IoResult TerseWriter::write_progress() {
  RUNNER_TRY(output_.write_flushed(" " + std::to_string(results_written_) + "/" +
                                   std::to_string(total_checks_) + "\n"));
  column_ = 0;
  return {};
}

IoValue<bool> TerseWriter::on_run_finish(const RunTally& tally) {
  if (tally.show_output) RUNNER_TRY(write_section(output_, "successes", tally.successes));
  if (!tally.flaky.empty()) RUNNER_TRY(write_section(output_, "flaky", tally.flaky));
  // Unlike the default report: written whenever something failed, and no time-limit section.
  if (tally.failed != 0) RUNNER_TRY(write_section(output_, "failures", tally.failures));
  RUNNER_TRY(write_summary(output_, tally));
  // Only when the run had exactly one check and that check was ignored, its ignore message is
  // written after the summary.
  if (total_checks_ == 1 && tally.ignores.size() == 1) {
    const CaseDescriptor& ignored = tally.ignores.front().descriptor;
    if (ignored.ignore_message) {
      RUNNER_TRY(output_.write_flushed("test: " + std::string(ignored.name) + ", ignore_message: " +
                                       std::string(*ignored.ignore_message) + "\n\n"));
    }
  }
  // The returned flag comes from run_passed on the tally, not from anything this writer counted.
  return run_passed(tally);
}

IoResult TerseWriter::on_merged_doctest_times(double total_seconds, double compile_seconds) {
  return output_.write_flushed(merged_doctest_times_line(total_seconds, compile_seconds));
}

RUNNER_END_NAMESPACE
