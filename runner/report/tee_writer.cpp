/*
 * Forwards each report event to two writers in a fixed order, first and then second, with
 * identical arguments, so both see the same sequence of calls. Each first call goes through
 * RUNNER_TRY before the second writer runs. on_run_finish spells this out: a failure from the
 * first writer is returned before the second is called, and only the first writer's bool reaches
 * the caller.
 */
#include "report/tee_writer.h"

RUNNER_BEGIN_NAMESPACE

IoResult TeeWriter::on_discovery_start() {
  RUNNER_TRY(first_->on_discovery_start());
  // The second writer's status is returned as it is, so an I/O error there reaches the caller even
  // when the first writer succeeded.
  return second_->on_discovery_start();
}

IoResult TeeWriter::on_test_discovered(const CaseDescriptor& descriptor,
                                       std::string_view kind_text) {
  RUNNER_TRY(first_->on_test_discovered(descriptor, kind_text));
  return second_->on_test_discovered(descriptor, kind_text);
}

IoResult TeeWriter::on_discovery_finish(const ListingCounts& counts) {
  RUNNER_TRY(first_->on_discovery_finish(counts));
  return second_->on_discovery_finish(counts);
}

IoResult TeeWriter::on_run_start(std::size_t count, std::optional<std::uint64_t> shuffle_seed) {
  RUNNER_TRY(first_->on_run_start(count, shuffle_seed));
  return second_->on_run_start(count, shuffle_seed);
}

IoResult TeeWriter::on_test_start(const CaseDescriptor& descriptor) {
  RUNNER_TRY(first_->on_test_start(descriptor));
  return second_->on_test_start(descriptor);
}

IoResult TeeWriter::on_timeout(const CaseDescriptor& descriptor) {
  RUNNER_TRY(first_->on_timeout(descriptor));
  return second_->on_timeout(descriptor);
}

IoResult TeeWriter::on_result(const CaseDescriptor& descriptor, const TestOutcome& outcome,
                              const std::optional<Duration>& exec_time,
                              std::string_view captured_output, const RunTally& tally) {
  // Both writers get the same descriptor, outcome, time, captured output and tally references, so
  // they report the same values for this result.
  RUNNER_TRY(first_->on_result(descriptor, outcome, exec_time, captured_output, tally));
  return second_->on_result(descriptor, outcome, exec_time, captured_output, tally);
}

IoResult TeeWriter::on_attempts(const CaseDescriptor& descriptor,
                                const std::vector<FailedAttempt>& attempts) {
  RUNNER_TRY(first_->on_attempts(descriptor, attempts));
  return second_->on_attempts(descriptor, attempts);
}

IoValue<bool> TeeWriter::on_run_finish(const RunTally& tally) {
  // The first writer's value is kept aside. For example, if the first answers true and the second
  // answers false, the caller still gets true.
  IoValue<bool> answer = first_->on_run_finish(tally);
  // When the first writer fails, the second never receives on_run_finish.
  if (!answer.ok()) return answer;
  // Only the second writer's I/O status is checked here; its bool is not used.
  RUNNER_TRY(second_->on_run_finish(tally));
  return answer;
}

IoResult TeeWriter::on_merged_doctest_times(double total_seconds, double compile_seconds) {
  RUNNER_TRY(first_->on_merged_doctest_times(total_seconds, compile_seconds));
  return second_->on_merged_doctest_times(total_seconds, compile_seconds);
}

RUNNER_END_NAMESPACE
