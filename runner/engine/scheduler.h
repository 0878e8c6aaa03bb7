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
#include "engine/completion_channel.h"
#include "engine/launch.h"
#include "runner/test_case.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

using EventHandler = std::function<IoResult(RunEvent)>;

// Starts one check and sends its record on the channel; launch_check in the product.
using Launcher = std::function<std::unique_ptr<CheckThread>(LaunchRequest request)>;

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

RUNNER_END_NAMESPACE
