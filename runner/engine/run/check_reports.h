#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "core/io_error.h"
#include "core/run_event.h"
#include "core/run_options.h"
#include "engine/run/scheduler.h"
#include "engine/run/unfinished_checks.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// The step both run loops (the scheduler in this process, the supervisor over its workers) take
// with each check: its start reported once however often it is started, one warning when it runs
// long, its record reported, and whether fail-fast ends the run there.
class CheckReports {
 public:
  // `checks`: how many identifiers the run's plan has.
  CheckReports(const RunOptions& options, EventHandler handle_event, std::size_t checks);

  // Reports the start of check `id` unless it was reported already (a check run again).
  IoResult started(const CaseDescriptor& descriptor, std::size_t id);
  bool announced(std::size_t id) const { return announced_[id]; }

  // Warns once that check `id` is still running.
  IoResult timed_out(const CaseDescriptor& descriptor, std::size_t id);

  // Reports a finished check, after its start when that was never reported. False when the run
  // stops at it (fail-fast).
  IoValue<bool> finished(FinishedTest record);

  // Reports the checks still running as failed with `message`, in the order they started, with
  // their time so far at `now` (an interrupted run).
  IoResult unfinished(std::vector<RunningCheck> running, std::chrono::steady_clock::time_point now,
                      const std::string& message);

  // Any other event of the run, as it is.
  IoResult emit(RunEvent event) { return handle_event_(std::move(event)); }

 private:
  const RunOptions& options_;
  EventHandler handle_event_;
  std::vector<bool> announced_;
  std::vector<bool> warned_;
};

RUNNER_END_NAMESPACE
