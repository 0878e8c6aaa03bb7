#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/fatal/check_end_record.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// How one worker process ended, as the supervisor saw it.
struct WorkerEnding {
  pid_t pid = 0;
  // The checks it started and did not finish, in start order, and every check it started.
  std::vector<std::size_t> running;
  std::vector<bool> started;
  // Its wait status, when it ended on its own; absent when this process ended it.
  std::optional<int> status;
  // It reported every check of its batch and said it was done.
  bool done = false;
  // This process ended it because a running check had passed TEST_KILL_AFTER.
  bool killed_for_time = false;
  // This process ended it because this running check had passed its own timeout.
  std::optional<std::size_t> timed_out;
  // Its checks were run one at a time (suspects of an earlier death).
  bool isolating = false;
  // It said that a run-wide after-all failed (reported on standard error by the worker), which
  // ends it with status 101.
  bool after_all_failed = false;
  // What it wrote to its check-end record pipe.
  std::string_view records;
};

// A fault of the run that no check's report can carry, to be told on standard error.
struct RunFault {
  std::optional<std::size_t> check;  // the check that started the faulting thread, if known
  std::optional<CheckEndRecord> record;
};

// What the supervisor does about it.
struct Recovery {
  // The running check that ended the worker, failed with `cause`; `record` gives its output and
  // how it ended when the worker said so.
  std::optional<std::size_t> blamed;
  std::optional<CheckEndRecord> record;
  // The signal a check's thread crashed the worker with, when this process ended the worker
  // while it reported the crash: what ended it was the crash, not the time.
  std::optional<int> crashed_by;
  // Running checks that fail as killed after TEST_KILL_AFTER.
  std::vector<std::size_t> killed;
  // Running checks that run again in the next worker, and those that run again one at a time.
  std::vector<std::size_t> again;
  std::vector<std::size_t> suspects;
  std::vector<RunFault> faults;
  // The worker died while no check ran in it and none named itself.
  bool between_checks = false;
};

// The records of `ending` that can be trusted: written by the worker itself, about a check it
// started, and (for one that ends the process) agreeing with how the process ended.
std::vector<CheckEndRecord> trusted_records(const WorkerEnding& ending);

// Decides, without touching any process, what a worker's end means for its checks.
Recovery recover(const WorkerEnding& ending);

// The output a check that ended its worker is reported with: what it had printed, then the
// line "fatal error: test '{name}' ..." that says how, and the lines that say where.
std::string ended_check_output(std::string_view name, const CheckEndRecord& record);

RUNNER_END_NAMESPACE
