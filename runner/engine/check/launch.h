#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "core/outcome.h"
#include "core/run_options.h"
#include "engine/check/completion_channel.h"
#include "runner/panic.h"
#include "runner/test_case.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// A started check thread; the scheduler joins it after receiving its record.
class CheckThread {
 public:
  virtual ~CheckThread() = default;
  // Waits for the thread to end; true when it ended by a panic (after sending its record).
  virtual bool join() = 0;
  // Waits at most `limit` for the thread to end; false while it runs on, and it can be waited
  // for again. A thread that cannot be waited for with a limit says it ended, and join() waits.
  virtual bool wait_for_end(std::chrono::milliseconds /*limit*/) { return true; }
  // Lets the thread run on unobserved (fail-fast leaves running checks behind).
  virtual void detach() = 0;
  // What the check has printed so far (a check that is still running when the run stops).
  virtual std::string output_so_far() const { return {}; }
  // The check's shared context (what a crash report names), null once joined or detached.
  virtual const void* check_identity() const { return nullptr; }
};

// What starting one check takes.
struct LaunchRequest {
  const RunOptions& options;
  // The check's number in the run; its record carries it.
  std::size_t id;
  const TestCase& test_case;
  // Report it as ignored without running it (the run includes no tests).
  bool force_ignore = false;
  bool run_in_child_process = false;
  // Where its record is sent.
  std::shared_ptr<CompletionChannel> channel;
};

// Starts one check: ignored checks finish at once; others run on a thread of their own named
// after the check (or on the calling thread when the system has no thread to spare). The record
// is sent on the request's channel exactly once. Returns the thread, when one was started.
std::unique_ptr<CheckThread> launch_check(LaunchRequest request);

RUNNER_END_NAMESPACE
