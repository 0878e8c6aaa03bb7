#include "engine/run/scheduler.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <utility>

#include "cli/selection.h"
#include "cli/sharding.h"
#include "engine/context/check_context.h"
#include "engine/run/check_reports.h"
#include "engine/run/check_timeout.h"
#include "engine/run/interrupt.h"
#include "engine/run/run_stop.h"
#include "engine/run/unfinished_checks.h"
#include "runner/panic.h"

RUNNER_BEGIN_NAMESPACE
namespace {

using Clock = std::chrono::steady_clock;

struct DeadlineEntry {
  std::size_t id = 0;
  CaseDescriptor descriptor;
  Clock::time_point deadline;
};

using Plan = RunPlan;

Plan make_plan(const RunOptions& options, const std::vector<TestCase>& cases) {
  Plan plan;
  plan.positions = selected_positions(options, cases);
  // Other shards' cases count as filtered out here.
  if (options.shard) plan.positions = keep_shard(*options.shard, std::move(plan.positions));
  plan.check_ids.reserve(plan.positions.size());
  for (std::size_t id = 0; id < plan.positions.size(); ++id) {
    if (options.include_benchmarks && plan.original(cases, id).body.is_benchmark()) {
      plan.benchmark_ids.push_back(id);
    } else {
      plan.check_ids.push_back(id);
    }
  }
  return plan;
}

}  // namespace

std::optional<std::uint64_t> choose_seed(const RunOptions& options) {
  if (options.shuffle_seed) return options.shuffle_seed;
  if (!options.shuffle) return std::nullopt;
  const auto since_epoch = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  if (since_epoch.count() < 0) {
    panic("Failed to get system time: the clock is set before the Unix epoch");
  }
  return static_cast<std::uint64_t>(since_epoch.count());
}

namespace {

void shuffle_plan(const RunOptions& options, const std::vector<TestCase>& cases, std::uint64_t seed,
                  Plan& plan) {
  // The order depends on the checks as they run (names and alignment).
  std::vector<TestCase> prepared;
  prepared.reserve(plan.check_ids.size());
  for (std::size_t id : plan.check_ids) {
    prepared.push_back(prepare_case(options, plan.original(cases, id)));
  }
  const std::vector<std::size_t> order = shuffle_order(seed, prepared);
  std::vector<std::size_t> ids;
  ids.reserve(order.size());
  for (std::size_t index : order) ids.push_back(plan.check_ids[index]);
  plan.check_ids = std::move(ids);
}

// `now + wait`, or the largest instant when that cannot be represented.
Clock::time_point deadline_after(Clock::time_point now, std::chrono::milliseconds wait) {
  const auto room =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::time_point::max() - now);
  if (wait >= room) return Clock::time_point::max();
  return now + wait;
}

// Selects and orders the cases, then hands the plan to the executor.
IoResult plan_and_execute(const RunOptions& options, const std::vector<TestCase>& cases,
                          const EventHandler& handle_event, const PlanExecutor& execute) {
  Plan plan = make_plan(options, cases);
  RUNNER_TRY(handle_event(FilteredOutEvent{cases.size() - plan.positions.size()}));
  const std::optional<std::uint64_t> seed = choose_seed(options);
  RUNNER_TRY(handle_event(FilteredEvent{plan.positions.size(), seed}));
  const std::size_t threads = options.test_threads.value_or(1);
  if (seed) shuffle_plan(options, cases, *seed, plan);
  return execute(plan, threads, handle_event);
}

class Scheduler {
 public:
  Scheduler(const RunOptions& options, const EventHandler& handle_event, const Launcher& launch,
            std::chrono::milliseconds warning_time, const SchedulerClock& clock)
      : options_(options),
        handle_event_(handle_event),
        launch_(launch),
        warning_time_(warning_time),
        clock_(clock),
        child_process_(options.run_in_child_processes && !options.force_run_in_process) {}

  // Whatever is still running when the scheduler ends is left to run on unobserved.
  ~Scheduler() { abandon_running(); }

  IoResult run(const std::vector<TestCase>& cases, const Plan& plan, std::size_t threads) {
    cases_ = &cases;
    plan_ = &plan;
    reports_.emplace(options_, [this](RunEvent event) { return emit(std::move(event)); },
                     plan.positions.size());
    // At most one record per running check waits at a time.
    channel_->reserve(std::min(threads, plan.check_ids.size() + plan.benchmark_ids.size()));
    const bool force_ignore = !options_.include_tests;
    IoValue<bool> finished = threads == 1 ? run_one_at_a_time(cases, plan, force_ignore)
                                          : run_in_parallel(cases, plan, force_ignore, threads);
    if (!finished.ok()) return finished.error();
    if (!finished.value()) return {};  // stopped early

    if (options_.include_benchmarks) {
      for (std::size_t id : plan.benchmark_ids) {
        if (interrupted() || faulted()) return {};
        const TestCase benchmark = prepare_case(options_, plan.original(cases, id));
        RUNNER_TRY(reports_->started(benchmark.descriptor, id));
        launch(id, benchmark, false);
        // A failed benchmark does not stop the ones after it.
        std::optional<FinishedTest> record = collect(channel_->receive());
        if (!record) return report_interrupted();
        RUNNER_TRY(reports_->finished(std::move(*record)));
      }
    }
    return {};
  }

 private:
  // True when every check was reported, false after an early stop.
  IoValue<bool> run_one_at_a_time(const std::vector<TestCase>& cases, const Plan& plan,
                                  bool force_ignore) {
    for (std::size_t id : plan.check_ids) {
      if (interrupted() || faulted()) return false;
      const TestCase check = prepare_case(options_, plan.original(cases, id));
      RUNNER_TRY(reports_->started(check.descriptor, id));
      launch(id, check, force_ignore);
      std::optional<FinishedTest> received = channel_->receive_unless_interrupted();
      if (!received) {
        RUNNER_TRY(report_interrupted());
        return false;
      }
      std::optional<FinishedTest> collected = collect(std::move(*received));
      if (!collected) {
        RUNNER_TRY(report_interrupted());
        return false;
      }
      FinishedTest record = std::move(*collected);
      if (retried(record)) {
        std::optional<FinishedTest> last = run_again(std::move(record), force_ignore);
        if (!last) {
          RUNNER_TRY(report_interrupted());
          return false;
        }
        record = std::move(*last);
      }
      IoValue<bool> go_on = reports_->finished(std::move(record));
      if (!go_on.ok() || !go_on.value()) return go_on;
    }
    return true;
  }

  IoValue<bool> run_in_parallel(const std::vector<TestCase>& cases, const Plan& plan,
                                bool force_ignore, std::size_t threads) {
    std::deque<DeadlineEntry> deadlines;
    std::size_t next = 0;
    // Failed checks to run again once nothing else runs.
    std::deque<FinishedTest> retries_due;
    // The running set holds exactly the started checks whose record has not been received.
    while (!running_.empty() || next < plan.check_ids.size()) {
      // Once interrupted, nothing more starts; what is queued is still reported as it ended.
      // After a fault, what is running is still reported, then the run stops.
      const bool stop_starting = interrupted() || faulted();
      if (running_.empty() && faulted()) return false;
      while (!stop_starting && retries_due.empty() && running_.size() < threads &&
             next < plan.check_ids.size()) {
        const std::size_t id = plan.check_ids[next];
        ++next;
        const TestCase check = prepare_case(options_, plan.original(cases, id));
        const Clock::time_point deadline = deadline_after(clock_.now(), warning_time_);
        RUNNER_TRY(reports_->started(check.descriptor, id));
        launch(id, check, force_ignore);
        deadlines.push_back(DeadlineEntry{id, check.descriptor, deadline});
      }

      std::optional<FinishedTest> record;
      while (!record && !running_.empty()) {
        if (deadlines.empty() || deadlines.front().deadline == Clock::time_point::max()) {
          record = channel_->receive_unless_interrupted();
          break;
        }
        // Deadlines grow in start order, so the front one is the next to pass.
        record = clock_.receive_until(*channel_, deadlines.front().deadline);
        if (!record && channel_->interrupted()) break;
        const Clock::time_point now = clock_.now();
        while (!deadlines.empty() && deadlines.front().deadline <= now) {
          DeadlineEntry entry = std::move(deadlines.front());
          deadlines.pop_front();
          if (running_.count(entry.id) != 0) {
            RUNNER_TRY(reports_->timed_out(entry.descriptor, entry.id));
          }
        }
      }
      if (!record) {
        RUNNER_TRY(report_interrupted());
        return false;
      }

      // Only running checks keep a deadline, so the list is never longer than the running set
      // and an idle wait needs no time limit.
      const std::size_t finished_id = record->id;
      auto finished =
          std::find_if(deadlines.begin(), deadlines.end(),
                       [&](const DeadlineEntry& entry) { return entry.id == finished_id; });
      if (finished != deadlines.end()) deadlines.erase(finished);

      std::optional<FinishedTest> collected = collect(std::move(*record));
      if (!collected) {
        RUNNER_TRY(report_interrupted());
        return false;
      }
      if (retried(*collected)) {
        retries_due.push_back(std::move(*collected));
      } else {
        IoValue<bool> go_on = reports_->finished(std::move(*collected));
        if (!go_on.ok() || !go_on.value()) return go_on;
      }
      while (running_.empty() && !retries_due.empty()) {
        std::optional<FinishedTest> last = run_again(std::move(retries_due.front()), force_ignore);
        retries_due.pop_front();
        if (!last) {
          RUNNER_TRY(report_interrupted());
          return false;
        }
        IoValue<bool> go_on = reports_->finished(std::move(*last));
        if (!go_on.ok() || !go_on.value()) return go_on;
      }
    }
    return true;
  }

  // A failed check runs again when TEST_RETRIES allows it.
  bool retried(const FinishedTest& record) const {
    return options_.retries.value.value_or(0) > 0 && record.outcome.is_failure();
  }

  // Runs a failed check again, alone, until an attempt passes or none is left; the last
  // attempt's record carries the earlier ones. Absent when the run is interrupted meanwhile.
  std::optional<FinishedTest> run_again(FinishedTest record, bool force_ignore) {
    std::size_t left = options_.retries.value.value_or(0);
    // Once interrupted, the attempt made so far is the last.
    while (left > 0 && record.outcome.is_failure() && !interrupted()) {
      --left;
      std::vector<FailedAttempt> attempts = std::move(record.failed_attempts);
      attempts.push_back(
          FailedAttempt{std::move(record.outcome), std::move(record.captured_output)});
      const std::size_t id = record.id;
      launch(id, prepare_case(options_, plan_->original(*cases_, id)), force_ignore);
      std::optional<FinishedTest> received = channel_->receive_unless_interrupted();
      if (!received) return std::nullopt;
      std::optional<FinishedTest> collected = collect(std::move(*received));
      if (!collected) return std::nullopt;
      record = std::move(*collected);
      record.failed_attempts = std::move(attempts);
    }
    return record;
  }

  void launch(std::size_t id, const TestCase& test_case, bool force_ignore) {
    const Clock::time_point start = clock_.now();
    running_.emplace(id, Running{launch_(LaunchRequest{.options = options_,
                                                       .id = id,
                                                       .test_case = test_case,
                                                       .force_ignore = force_ignore,
                                                       .run_in_child_process = child_process_,
                                                       .channel = channel_}),
                                 test_case.descriptor, start, std::nullopt});
  }

  // A fault outside any check's report stops a fail-fast run.
  bool faulted() const { return fault_stops_run(options_, failures_outside_checks()); }

  // The recorded signal counts even when it came before this run's wake was in place.
  bool interrupted() {
    return interrupt_signal() != 0 || crash_signal() != 0 || channel_->interrupted();
  }

  // Every check still running is reported failed as interrupted, in the order they started, and
  // left to run on unobserved; later records are dropped.
  IoResult report_interrupted() {
    std::vector<RunningCheck> unfinished;
    const int crash = crash_signal();
    for (auto& [id, entry] : running_) {
      // The crashed check's output is in its crash report, and its buffer stays locked.
      const bool crashed =
          crash != 0 && entry.thread && entry.thread->check_identity() == crashed_check();
      std::string output = entry.output                 ? std::move(*entry.output)
                           : entry.thread && !crashed ? entry.thread->output_so_far()
                                                      : std::string();
      unfinished.push_back({entry.start, UnfinishedCheck{id, entry.descriptor, std::nullopt,
                                                         std::move(output),
                                                         crashed ? crash_message(crash) : ""}});
    }
    abandon_running();
    channel_->close();
    const std::string message =
        crash != 0 ? crash_interruption_message() : interrupted_message(interrupt_signal());
    return reports_->unfinished(std::move(unfinished), clock_.now(), message);
  }

  // Takes the record's check out of the running set and waits for its thread. The thread may
  // still be ending after its record (thread-local destructors run then) and never get there:
  // an interrupt ends that wait, and nothing is returned: the check stays running, to be
  // reported as interrupted with the output its record carried.
  std::optional<FinishedTest> collect(FinishedTest record) {
    auto entry = running_.find(record.id);
    if (entry == running_.end()) return record;
    if (entry->second.thread && !wait_for_end(*entry->second.thread)) {
      entry->second.output = std::move(record.captured_output);
      return std::nullopt;
    }
    std::unique_ptr<CheckThread> thread = std::move(entry->second.thread);
    const Clock::time_point start = entry->second.start;
    running_.erase(entry);
    if (thread && thread->join() && record.outcome.kind == TestOutcome::Kind::passed) {
      record.outcome = TestOutcome::failed_with("panicked after reporting success");
    }
    judge_overrun(record.descriptor, clock_.now() - start, record.outcome);
    return record;
  }

  // False when the run was interrupted before `thread` ended.
  bool wait_for_end(CheckThread& thread) {
    while (!thread.wait_for_end(kInterruptPoll)) {
      if (interrupted()) return false;
    }
    return true;
  }

  // How often a wait that an interrupt cannot wake looks whether one came.
  static constexpr std::chrono::milliseconds kInterruptPoll{50};

  // A handler error ends the run: later records are refused, running checks are left alone.
  IoResult emit(RunEvent event) {
    IoResult result = handle_event_(std::move(event));
    if (!result.ok()) channel_->close();
    return result;
  }

  void abandon_running() {
    for (auto& [id, entry] : running_) {
      if (entry.thread) entry.thread->detach();
    }
    running_.clear();
  }

  const RunOptions& options_;
  const EventHandler& handle_event_;
  const Launcher& launch_;
  const std::chrono::milliseconds warning_time_;
  const SchedulerClock& clock_;
  const bool child_process_;
  const std::vector<TestCase>* cases_ = nullptr;
  const Plan* plan_ = nullptr;
  std::optional<CheckReports> reports_;
  // Shared with every started check, so a check left running after an early stop can still
  // send its record after the scheduler is gone.
  std::shared_ptr<CompletionChannel> channel_ = std::make_shared<CompletionChannel>();
  // A first SIGINT or SIGTERM ends the channel's waits.
  InterruptWake wake_{[](void* channel) noexcept {
                        static_cast<CompletionChannel*>(channel)->interrupt();
                      },
                      channel_.get()};
  struct Running {
    std::unique_ptr<CheckThread> thread;
    CaseDescriptor descriptor;
    Clock::time_point start;
    // What it printed, once its record came and its thread did not end.
    std::optional<std::string> output;
  };
  std::map<std::size_t, Running> running_;
};

}  // namespace

TestCase prepare_case(const RunOptions& options, const TestCase& original) {
  TestCase test_case = original;
  test_case.descriptor = prepare_descriptor(options, original);
  if (!options.include_benchmarks) test_case.body = test_case.body.as_check();
  return test_case;
}

CaseDescriptor prepare_descriptor(const RunOptions& options, const TestCase& original) {
  CaseDescriptor descriptor = original.descriptor;
  apply_ignored_mode(options, descriptor);
  // A benchmark that is not measured runs as a check.
  descriptor.alignment = options.include_benchmarks && original.body.is_benchmark()
                             ? NameAlignment::pad_right
                             : NameAlignment::none;
  return descriptor;
}

IoResult run_plan(const RunOptions& options, const std::vector<TestCase>& cases,
                  const RunPlan& plan, std::size_t threads, const EventHandler& handle_event,
                  const Launcher& launch, std::chrono::milliseconds warning_time,
                  const SchedulerClock& clock) {
  Scheduler scheduler(options, handle_event, launch, warning_time, clock);
  return scheduler.run(cases, plan, threads);
}

IoResult schedule(const RunOptions& options, const std::vector<TestCase>& cases,
                  const EventHandler& handle_event, const PlanExecutor& execute) {
  return plan_and_execute(options, cases, handle_event, execute);
}

const SchedulerClock& steady_scheduler_clock() {
  static const SchedulerClock clock{
      [] { return Clock::now(); },
      [](CompletionChannel& channel, Clock::time_point deadline) {
        return channel.receive_until(deadline);
      }};
  return clock;
}

IoResult schedule(const RunOptions& options, const std::vector<TestCase>& cases,
                  const EventHandler& handle_event, const Launcher& launch,
                  std::chrono::milliseconds warning_time, const SchedulerClock& clock) {
  return plan_and_execute(
      options, cases, handle_event,
      [&](const RunPlan& plan, std::size_t threads, const EventHandler& handler) {
        return run_plan(options, cases, plan, threads, handler, launch, warning_time, clock);
      });
}

RUNNER_END_NAMESPACE
