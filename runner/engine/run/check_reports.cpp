/*
 * Forwards each check's events to the run's handler. One flag per check identifier lets a start
 * and a timeout warning each go out at most once.
 */
#include "engine/run/check_reports.h"

#include <utility>

#include "engine/run/run_stop.h"

RUNNER_BEGIN_NAMESPACE

CheckReports::CheckReports(const RunOptions& options, EventHandler handle_event, std::size_t checks)
    : options_(options),
      handle_event_(std::move(handle_event)),
      announced_(checks, false),
      warned_(checks, false) {}

IoResult CheckReports::started(const CaseDescriptor& descriptor, std::size_t id) {
  // `id` must be below the `checks` count given to the constructor, since operator[] does no
  // bounds check.
  if (announced_[id]) return {};
  // The flag is set before the handler runs, so a failed write is not retried for the same check.
  announced_[id] = true;
  return handle_event_(StartedEvent{descriptor, id});
}

IoResult CheckReports::timed_out(const CaseDescriptor& descriptor, std::size_t id) {
  if (warned_[id]) return {};
  warned_[id] = true;
  return handle_event_(TimedOutEvent{descriptor, id});
}

IoValue<bool> CheckReports::finished(FinishedTest record) {
  // A check finished without its start reported gets a StartedEvent first. An error there returns
  // before the record is written.
  RUNNER_TRY(started(record.descriptor, record.id));
  // Fail-fast is judged before the record is moved into the event. Returning true means the run
  // goes on.
  const bool stop = stops_run(options_, record.outcome);
  RUNNER_TRY(handle_event_(FinishedEvent{std::move(record)}));
  return !stop;
}

IoResult CheckReports::unfinished(std::vector<RunningCheck> running,
                                  std::chrono::steady_clock::time_point now,
                                  const std::string& message) {
  return report_running_checks(std::move(running), options_, now, message, handle_event_);
}

RUNNER_END_NAMESPACE
