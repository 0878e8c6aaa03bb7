/*
 * Writes the human-readable console report, each piece going out at once through write_flushed or
 * write_coloured and using the shared texts of console_text.h. A result line is the check's name,
 * a coloured outcome word, an optional timing and a newline. In parallel mode the name is written
 * together with the result rather than at start, so each result line is written in one go.
 * on_run_finish adds the output sections and the summary.
 */
#include "report/pretty_writer.h"

#include <string>

#include "report/console_text.h"

RUNNER_BEGIN_NAMESPACE
namespace {

// "1 test" / "3 tests", "0 benchmarks".
std::string count_text(std::size_t count, std::string_view word) {
  // Zero takes the plural: count_text(0, "test") gives "0 tests".
  if (count == 1) return "1 " + std::string(word);
  return std::to_string(count) + " " + std::string(word) + "s";
}

}  // namespace

// A set time_limits_ turns on the timing shown after each result and its colouring.
PrettyWriter::PrettyWriter(ConsoleOutput output, std::size_t name_width,
                           std::optional<TimeLimits> time_limits, bool parallel)
    : output_(std::move(output)),
      name_width_(name_width),
      time_limits_(std::move(time_limits)),
      parallel_(parallel) {}

IoResult PrettyWriter::on_test_discovered(const CaseDescriptor& descriptor,
                                          std::string_view kind_text) {
  return output_.write_flushed(discovered_line(descriptor, kind_text));
}

IoResult PrettyWriter::on_discovery_finish(const ListingCounts& counts) {
  // The blank line separates the listing from the counts and is left out when nothing was listed.
  if (counts.tests != 0 || counts.benchmarks != 0) RUNNER_TRY(output_.write_flushed("\n"));
  return output_.write_flushed(count_text(counts.tests, "test") + ", " +
                               count_text(counts.benchmarks, "benchmark") + "\n");
}

IoResult PrettyWriter::on_run_start(std::size_t count, std::optional<std::uint64_t> shuffle_seed) {
  return output_.write_flushed(run_start_line(count, shuffle_seed));
}

IoResult PrettyWriter::on_test_start(const CaseDescriptor& descriptor) {
  // With one thread the name shows before the check runs; in parallel it waits for the result.
  if (parallel_) return {};
  return output_.write_flushed(test_name_text(descriptor, name_width_));
}

IoResult PrettyWriter::on_timeout(const CaseDescriptor& descriptor) {
  return output_.write_flushed(timeout_line(descriptor));
}

IoResult PrettyWriter::on_result(const CaseDescriptor& descriptor, const TestOutcome& outcome,
                                 const std::optional<Duration>& exec_time,
                                 std::string_view /*captured_output*/, const RunTally& /*tally*/) {
  // In parallel mode the name was not written at start, so it goes out here just before the
  // outcome word.
  if (parallel_) RUNNER_TRY(output_.write_flushed(test_name_text(descriptor, name_width_)));
  RUNNER_TRY(write_outcome_word(descriptor, outcome));
  // Timing appears only when limits were given and a time was measured; write_exec_time
  // dereferences time_limits_ and relies on this check.
  if (time_limits_ && exec_time) RUNNER_TRY(write_exec_time(descriptor, *exec_time));
  return output_.write_flushed("\n");
}

IoResult PrettyWriter::write_outcome_word(const CaseDescriptor& descriptor,
                                          const TestOutcome& outcome) {
  switch (outcome.kind) {
    case TestOutcome::Kind::passed:
      return output_.write_coloured("ok", Colour::green);
    case TestOutcome::Kind::failed:
    case TestOutcome::Kind::failed_with_message:
      return output_.write_coloured("FAILED", Colour::red);
    case TestOutcome::Kind::time_limit_exceeded:
      return output_.write_coloured("FAILED (time limit exceeded)", Colour::red);
    case TestOutcome::Kind::ignored: {
      std::string word = "ignored";
      // The ignore message follows after a comma, as in "ignored, slow".
      if (descriptor.ignore_message) word += ", " + std::string(*descriptor.ignore_message);
      return output_.write_coloured(word, Colour::yellow);
    }
    case TestOutcome::Kind::measured:
      RUNNER_TRY(output_.write_coloured("bench", Colour::cyan));
      // Only the word is coloured; the measurement summary follows in plain text.
      return output_.write_flushed(": " + measurement_summary(outcome.bench));
  }
  return {};
}

IoResult PrettyWriter::write_exec_time(const CaseDescriptor& descriptor, Duration exec_time) {
  const std::string text = " <" + format_check_time(exec_time) + ">";
  // Critical is tested first, so a time that counts as both critical and warn is red; one that
  // counts as neither is plain.
  if (is_critical(*time_limits_, descriptor.kind, exec_time)) {
    return output_.write_coloured(text, Colour::red);
  }
  if (is_warn(*time_limits_, descriptor.kind, exec_time)) {
    return output_.write_coloured(text, Colour::yellow);
  }
  return output_.write_flushed(text);
}

IoValue<bool> PrettyWriter::on_run_finish(const RunTally& tally) {
  // Sections come in a fixed order: successes only when output is shown, then flaky, then the
  // failure sections only when a check failed.
  if (tally.show_output) RUNNER_TRY(write_section(output_, "successes", tally.successes));
  if (!tally.flaky.empty()) RUNNER_TRY(write_section(output_, "flaky", tally.flaky));
  if (tally.failed != 0) {
    if (!tally.failures.empty()) RUNNER_TRY(write_section(output_, "failures", tally.failures));
    if (!tally.time_failures.empty()) {
      RUNNER_TRY(write_section(output_, "failures (time limit exceeded)", tally.time_failures));
    }
  }
  RUNNER_TRY(write_summary(output_, tally));
  // The summary is written before the pass or fail result is returned.
  return run_passed(tally);
}

IoResult PrettyWriter::on_merged_doctest_times(double total_seconds, double compile_seconds) {
  return output_.write_flushed(merged_doctest_times_line(total_seconds, compile_seconds));
}

RUNNER_END_NAMESPACE
