/*
 * Turns checks the run had to stop without into ordinary finished events, each marked failed, so
 * every report format shows them like any other failure. report_running_checks orders them by
 * start time, fills in their elapsed time, then hands them to report_unfinished_checks.
 */
#include "engine/run/unfinished_checks.h"

#include <algorithm>
#include <utility>

RUNNER_BEGIN_NAMESPACE

IoResult report_unfinished_checks(std::vector<UnfinishedCheck> checks, const std::string& message,
                                  const EventHandler& handle_event) {
  for (UnfinishedCheck& check : checks) {
    // A check's own message, such as a crash description, takes precedence; an empty one falls
    // back to the run-wide message.
    RUNNER_TRY(handle_event(FinishedEvent{FinishedTest{check.id, check.descriptor,
                                                       TestOutcome::failed_with(
                                                           check.message.empty() ? message
                                                                                 : check.message),
                                                       check.exec_time, std::move(check.output),
                                                       {}}}));
  }
  return {};
}

IoResult report_running_checks(std::vector<RunningCheck> running, const RunOptions& options,
                               std::chrono::steady_clock::time_point now,
                               const std::string& message, const EventHandler& handle_event) {
  // A stable sort keeps checks with equal start times in their given order.
  std::stable_sort(running.begin(), running.end(),
                   [](const RunningCheck& a, const RunningCheck& b) { return a.start < b.start; });
  std::vector<UnfinishedCheck> checks;
  checks.reserve(running.size());
  for (RunningCheck& entry : running) {
    // Elapsed time is filled in only when time limits are on; otherwise the check keeps whatever
    // exec_time it had.
    if (options.time_limits) entry.check.exec_time = Duration::from_chrono(now - entry.start);
    checks.push_back(std::move(entry.check));
  }
  return report_unfinished_checks(std::move(checks), message, handle_event);
}

RUNNER_END_NAMESPACE
