#include "engine/run/unfinished_checks.h"

#include <utility>

RUNNER_BEGIN_NAMESPACE

IoResult report_unfinished_checks(std::vector<UnfinishedCheck> checks, const std::string& message,
                                  const EventHandler& handle_event) {
  for (UnfinishedCheck& check : checks) {
    RUNNER_TRY(handle_event(FinishedEvent{FinishedTest{check.id, check.descriptor,
                                                       TestOutcome::failed_with(
                                                           check.message.empty() ? message
                                                                                 : check.message),
                                                       check.exec_time, std::move(check.output)}}));
  }
  return {};
}

RUNNER_END_NAMESPACE
