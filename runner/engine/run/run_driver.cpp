#include "engine/run/run_driver.h"

#include <cstdio>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "core/duration.h"
#include "core/outcome.h"
#include "core/output_file.h"
#include "core/run_tally.h"
#include "engine/context/check_context.h"
#include "engine/run/interrupt.h"
#include "engine/run/run_listeners.h"
#include "runner/panic.h"

RUNNER_BEGIN_NAMESPACE
namespace {

// A skip reason made at run time, kept for as long as any record may view it.
std::string_view keep_skip_reason(std::string reason) {
  static std::deque<std::string> reasons;  // main thread only
  return reasons.emplace_back(std::move(reason));
}

std::string log_outcome_text(const CaseDescriptor& descriptor, const TestOutcome& outcome) {
  switch (outcome.kind) {
    case TestOutcome::Kind::passed:
      return "ok";
    case TestOutcome::Kind::failed:
      return "failed";
    case TestOutcome::Kind::failed_with_message:
      return "failed: " + outcome.message;
    case TestOutcome::Kind::ignored:
      if (descriptor.ignore_message) return "ignored: " + std::string(*descriptor.ignore_message);
      return "ignored";
    case TestOutcome::Kind::measured:
      return measurement_summary(outcome.bench);
    case TestOutcome::Kind::time_limit_exceeded:
      return "failed (time limit exceeded)";
  }
  return {};
}

// Every attempt of a check that was run again, in order, each under a line that says how it
// ended; the last one's note follows as it would without attempts.
std::string attempts_text(const std::vector<FailedAttempt>& attempts, const TestOutcome& last,
                          const std::string& last_output) {
  const std::string of = " of " + std::to_string(attempts.size() + 1);
  std::string text;
  for (std::size_t i = 0; i < attempts.size(); ++i) {
    const FailedAttempt& attempt = attempts[i];
    text += "attempt " + std::to_string(i + 1) + of + " failed:\n" + attempt.captured_output;
    if (attempt.outcome.kind == TestOutcome::Kind::failed_with_message) {
      if (!text.empty() && text.back() != '\n') text += '\n';
      text += "note: " + attempt.outcome.message + "\n";
    }
    if (!text.empty() && text.back() != '\n') text += '\n';
  }
  text += "attempt " + std::to_string(attempts.size() + 1) + of +
          (last.kind == TestOutcome::Kind::passed ? " passed" : " failed") + ":\n" + last_output;
  return text;
}

// Turns scheduler events into log lines, writer calls, listener calls and tally updates.
class EventSink {
 public:
  EventSink(ReportWriter& writer, RunListeners& listeners, RunTally& tally)
      : writer_(writer), listeners_(listeners), tally_(tally) {}

  IoResult operator()(FilteredEvent& event) {
    tally_.total = event.count;
    RUNNER_TRY(writer_.on_run_start(event.count, event.shuffle_seed));
    return listeners_.run_start(tally_, event.shuffle_seed);
  }
  IoResult operator()(FilteredOutEvent& event) {
    tally_.filtered_out = event.count;
    return {};
  }
  IoResult operator()(RunFaultEvent& /*event*/) {
    ++tally_.faults;
    return {};
  }
  IoResult operator()(StartedEvent& event) {
    RUNNER_TRY(writer_.on_test_start(event.descriptor));
    return listeners_.check_start(event.descriptor, event.id);
  }
  IoResult operator()(TimedOutEvent& event) { return writer_.on_timeout(event.descriptor); }
  IoResult operator()(FinishedEvent& event) {
    FinishedTest& record = event.record;
    if (record.outcome.kind == TestOutcome::Kind::ignored && !record.outcome.message.empty()) {
      // Skipped at run time with a reason: from here on it reads as a declared ignore.
      record.descriptor.ignore_message = keep_skip_reason(std::move(record.outcome.message));
      record.outcome.message.clear();
    }
    if (tally_.log_file) RUNNER_TRY(write_log_line(*tally_.log_file, record));
    if (!record.failed_attempts.empty()) {
      RUNNER_TRY(writer_.on_attempts(record.descriptor, record.failed_attempts));
    }
    RUNNER_TRY(writer_.on_result(record.descriptor, record.outcome, record.exec_time,
                                 record.captured_output, tally_));
    RUNNER_TRY(listeners_.check_end(record));
    count(record);
    return {};
  }

 private:
  static IoResult write_log_line(OutputFile& log, const FinishedTest& record) {
    RUNNER_TRY(log.write(log_outcome_text(record.descriptor, record.outcome) + " " +
                         std::string(record.descriptor.name)));
    if (record.exec_time) RUNNER_TRY(log.write(" <" + format_check_time(*record.exec_time) + ">"));
    return log.write("\n");
  }

  void count(FinishedTest& record) {
    TallyEntry entry{record.descriptor, std::move(record.captured_output)};
    if (!record.failed_attempts.empty()) {
      entry.output = attempts_text(record.failed_attempts, record.outcome, entry.output);
    }
    switch (record.outcome.kind) {
      case TestOutcome::Kind::passed:
        ++tally_.passed;
        if (!record.failed_attempts.empty()) tally_.flaky.push_back(entry);
        // Successes are only ever shown with their output; otherwise keeping every passed
        // check's captured bytes until the end would make memory grow with the run.
        if (tally_.show_output) tally_.successes.push_back(std::move(entry));
        break;
      case TestOutcome::Kind::failed:
        ++tally_.failed;
        tally_.failures.push_back(std::move(entry));
        break;
      case TestOutcome::Kind::failed_with_message:
        ++tally_.failed;
        entry.output += "note: " + record.outcome.message;
        tally_.failures.push_back(std::move(entry));
        break;
      case TestOutcome::Kind::ignored:
        ++tally_.ignored;
        tally_.ignores.push_back(std::move(entry));
        break;
      case TestOutcome::Kind::measured:
        ++tally_.measured;
        break;
      case TestOutcome::Kind::time_limit_exceeded:
        ++tally_.failed;
        tally_.time_failures.push_back(std::move(entry));
        break;
    }
  }

  ReportWriter& writer_;
  RunListeners& listeners_;
  RunTally& tally_;
};

// Without capture, what checks print with C stdio waits in the C library's buffer (on a pipe
// until it is full) while the report goes straight to the descriptor: it goes out first, so
// the two keep the order in which they happened.
void flush_uncaptured_output(const RunOptions& options) {
  if (!options.no_capture) return;
  std::fflush(stdout);
  std::fflush(stderr);
}

}  // namespace

std::size_t name_width(const std::vector<TestCase>& cases) {
  std::size_t width = 0;
  for (const TestCase& test_case : cases) {
    if (test_case.body.is_benchmark() && test_case.descriptor.name.size() >= width) {
      width = test_case.descriptor.name.size();
    }
  }
  return width;
}

void verify_tally(const RunOptions& options, const RunTally& tally) {
  const std::size_t reported = tally.passed + tally.failed + tally.ignored + tally.measured;
  // Fail-fast and an interruption stop a run before every check was reported.
  if (!options.fail_fast && interrupt_signal() == 0 && crash_signal() == 0 &&
      reported != tally.total) {
    panic("internal error: " + std::to_string(reported) + " results reported for " +
          std::to_string(tally.total) + " scheduled tests");
  }
}

IoValue<bool> run_with_writer(const RunOptions& options, const std::vector<TestCase>& cases,
                              ReportWriter& writer, const Launcher& launch,
                              std::chrono::milliseconds warning_time) {
  return run_with_writer(
      options, cases, writer,
      [&](const RunPlan& plan, std::size_t threads, const EventHandler& handler) {
        return run_plan(options, cases, plan, threads, handler, launch, warning_time);
      });
}

IoValue<bool> run_with_writer(const RunOptions& options, const std::vector<TestCase>& cases,
                              ReportWriter& writer, const PlanExecutor& execute) {
  RunTally tally;
  if (options.logfile) {
    IoValue<OutputFile> log = OutputFile::create(*options.logfile, "--logfile");
    if (!log.ok()) return log.error();
    tally.log_file = std::move(log.value());
  }
  tally.show_output = options.show_output;
  IoValue<RunListeners> listeners = RunListeners::make();
  if (!listeners.ok()) return listeners.error();
  const auto start = std::chrono::steady_clock::now();

  EventSink sink(writer, listeners.value(), tally);
  EventHandler handle_event = [&sink, &options](RunEvent event) {
    flush_uncaptured_output(options);
    return std::visit(sink, event);
  };
  RUNNER_TRY(schedule(options, cases, handle_event, execute));

  tally.run_time = Duration::from_chrono(std::chrono::steady_clock::now() - start);
  // A thread that outlived its check and failed afterwards fails the run in its summary too.
  if (failures_outside_checks()) ++tally.faults;
  tally.interrupted = interrupt_signal() != 0;
  verify_tally(options, tally);
  flush_uncaptured_output(options);
  IoValue<bool> finished = writer.on_run_finish(tally);
  if (finished.ok()) RUNNER_TRY(listeners.value().run_end(tally));
  return finished;
}

RUNNER_END_NAMESPACE
