#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/duration.h"
#include "core/io_error.h"
#include "core/run_options.h"
#include "engine/run/scheduler.h"
#include "runner/test_case.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// A check that was still running when the run had to stop without it.
struct UnfinishedCheck {
  std::size_t id = 0;
  CaseDescriptor descriptor;
  std::optional<Duration> exec_time;  // time so far, when check times are measured
  std::string output;                 // what it printed so far
  std::string message;                // why it is unfinished, when not the run's message
};

// Reports each check, in the order given, as failed with `message`, through the same events as
// a check that finished: every report format then shows it among the failures and can close
// normally afterwards.
IoResult report_unfinished_checks(std::vector<UnfinishedCheck> checks, const std::string& message,
                                  const EventHandler& handle_event);

// A check still running when the run is interrupted, with when it started.
struct RunningCheck {
  std::chrono::steady_clock::time_point start;
  UnfinishedCheck check;  // its time so far is filled in when reported
};

// Reports the checks still running as failed with `message`, in the order they started, with
// their time so far at `now` when check times are measured: the interrupted checks of both the
// in-process scheduler and the supervisor.
IoResult report_running_checks(std::vector<RunningCheck> running, const RunOptions& options,
                               std::chrono::steady_clock::time_point now,
                               const std::string& message, const EventHandler& handle_event);

RUNNER_END_NAMESPACE
