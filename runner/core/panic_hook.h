#pragma once

#include <functional>

#include "runner/panic.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

struct PanicInfo {
  const PanicPayload& payload;
  SourceLocation location;
  // False for a panic that cannot be caught: the process aborts after the report.
  bool can_unwind = true;
  // The thread was already panicking (a panic while unwinding, or inside a report).
  bool nested = false;
  // False for a failure that lets the check go on (a non-fatal assertion).
  bool fatal = true;
};

using PanicHook = std::function<void(const PanicInfo&)>;

// The handler reset_panic_hook puts back. The engine sets its report here at start-up; until
// then a panic writes no report.
void set_standard_panic_hook(PanicHook hook);

// Replaces the process's panic report handler; returns the previous one.
PanicHook set_panic_hook(PanicHook hook);
// Puts the standard handler back.
void reset_panic_hook();
// Runs the current handler on the calling thread.
void run_panic_hook(const PanicInfo& info);

// Stands for a payload that is not a text in the report line.
inline constexpr const char* kNonTextPayloadText = "<non-text payload>";

// Where a report says a panic happened when nothing better is known.
inline constexpr SourceLocation kUnknownLocation{"<unknown>", 0, 0};

RUNNER_END_NAMESPACE
