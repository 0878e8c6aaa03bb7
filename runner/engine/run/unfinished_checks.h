#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/duration.h"
#include "core/io_error.h"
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

RUNNER_END_NAMESPACE
