#pragma once

#include <functional>

#include "runner/panic.h"

namespace runner {

struct PanicInfo {
  const PanicPayload& payload;
  SourceLocation location;
  // False for a panic that cannot be caught: the process aborts after the report.
  bool can_unwind = true;
};

using PanicHook = std::function<void(const PanicInfo&)>;

// The standard report: "\nthread '{name}' ({tid}) panicked at {file}:{line}:{col}:\n{payload}\n"
// plus the backtrace or the once-per-process note, into the thread's capture buffer or stderr.
void default_panic_hook(const PanicInfo& info);

// Replaces the process's panic report handler; returns the previous one.
PanicHook set_panic_hook(PanicHook hook);
// Puts the standard handler back.
void reset_panic_hook();
// Runs the current handler on the calling thread.
void run_panic_hook(const PanicInfo& info);

}  // namespace runner
