#pragma once

#include <memory>
#include <string>

#include "engine/capture.h"

RUNNER_BEGIN_NAMESPACE

// Which check a thread works for: the check's own thread and every thread it starts share one.
// Crash and exit reports read it, so it outlives the check when a started thread does.
struct CheckContext {
  std::string name;
  long thread_id = 0;     // the check's own thread
  CaptureHandle capture;  // empty when capture is off
};

using CheckContextHandle = std::shared_ptr<const CheckContext>;

// Puts `context` into the calling thread's slot and returns what was there.
CheckContextHandle swap_check_context(CheckContextHandle context);

// A copy of the calling thread's slot (empty outside checks).
CheckContextHandle current_check_context();

// The calling thread's context without touching a reference count; null outside checks. Safe
// to call from a signal handler. Valid while the thread keeps its slot.
const CheckContext* check_context_of_this_thread();

RUNNER_END_NAMESPACE
