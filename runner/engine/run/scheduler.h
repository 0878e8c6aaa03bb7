#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/io_error.h"
#include "core/run_event.h"
#include "core/run_options.h"
#include "engine/check/completion_channel.h"
#include "engine/check/launch.h"
#include "runner/test_case.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

using EventHandler = std::function<IoResult(RunEvent)>;

// Starts one check and sends its record on the channel; launch_check in the product.
using Launcher = std::function<std::unique_ptr<CheckThread>(LaunchRequest request)>;

// The selected cases, referred to by their identifier (their number among the selected) and
// held as positions in the caller's cases: those outlive the run, so none is copied before it
// starts and a suite of many thousand checks stays in memory once.
struct RunPlan {
  std::vector<std::size_t> positions;  // indexed by identifier
  std::vector<std::size_t> check_ids;  // in the order they run
  std::vector<std::size_t> benchmark_ids;

  const TestCase& original(const std::vector<TestCase>& cases, std::size_t id) const {
    return cases[positions[id]];
  }
};

// Runs the planned checks with up to `threads` at once and reports started, timed-out and
// finished events; in this process by default, in a worker process when supervised.
using PlanExecutor =
    std::function<IoResult(const RunPlan& plan, std::size_t threads, const EventHandler&)>;

// A check still running this long after its start gets one time-out warning.
inline constexpr std::chrono::milliseconds kWarningTime{60'000};

// Time as the scheduler sees it: the current time, and a wait for the next record that gives
// up at a deadline. Tests replace it to decide exactly when warning deadlines pass.
struct SchedulerClock {
  using time_point = std::chrono::steady_clock::time_point;
  std::function<time_point()> now;
  std::function<std::optional<FinishedTest>(CompletionChannel& channel, time_point deadline)>
      receive_until;
};

// The steady clock, waiting in real time.
const SchedulerClock& steady_scheduler_clock();

// Selects, orders and runs the cases on options.test_threads threads (resolved by the caller;
// one when unset), reporting every step to `handle_event` and starting checks through `launch`.
// Returns the first error the handler returned. `warning_time` is a parameter so tests need not
// wait a minute.
IoResult schedule(const RunOptions& options, const std::vector<TestCase>& cases,
                  const EventHandler& handle_event, const Launcher& launch,
                  std::chrono::milliseconds warning_time,
                  const SchedulerClock& clock = steady_scheduler_clock());

// The seed a run shuffles with: the one given, or one from the clock when shuffling without one;
// absent when the run keeps its order.
std::optional<std::uint64_t> choose_seed(const RunOptions& options);

// Selects and orders the cases, reports the filtered counts and has `execute` run them.
IoResult schedule(const RunOptions& options, const std::vector<TestCase>& cases,
                  const EventHandler& handle_event, const PlanExecutor& execute);



// A selected case as it runs: the ignored mode applied, a benchmark turned into a check unless
// benchmarks are measured, and its name aligned for its kind.
TestCase prepare_case(const RunOptions& options, const TestCase& original);
// Its descriptor alone, without a copy of the body.
CaseDescriptor prepare_descriptor(const RunOptions& options, const TestCase& original);

// Runs a plan in this process, through `launch`: the checks of `plan.check_ids` in that order on
// up to `threads` threads, then its benchmarks one at a time.
IoResult run_plan(const RunOptions& options, const std::vector<TestCase>& cases,
                  const RunPlan& plan, std::size_t threads, const EventHandler& handle_event,
                  const Launcher& launch, std::chrono::milliseconds warning_time,
                  const SchedulerClock& clock = steady_scheduler_clock());

RUNNER_END_NAMESPACE
