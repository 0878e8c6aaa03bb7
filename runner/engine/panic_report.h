#pragma once

#include <functional>

#include "runner/panic.h"

namespace runner {

struct PanicInfo {
  const PanicPayload& payload;
  SourceLocation location;
  // False for a panic that cannot be caught: the process aborts after the report.
  bool can_unwind = true;
  // The thread was already panicking (a panic while unwinding, or inside a report).
  bool nested = false;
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

// Stands for a payload that is not a text in the report line.
inline constexpr const char* kNonTextPayloadText = "<non-text payload>";

// Where a report says a panic happened when nothing better is known.
inline constexpr SourceLocation kUnknownLocation{"<unknown>", 0, 0};

// Whether the once-per-process backtrace note has been written. A supervised run's worker is
// told when an earlier worker of the same run wrote it, so that the run shows it once.
bool backtrace_note_used();
void mark_backtrace_note_used();

// Makes a panic that cannot unwind (an exception reaching std::terminate) report and abort.
void install_terminate_report();

namespace detail {
// Called while an exception is being handled at a boundary: the payload of that exception.
// A runner panic was reported when it was raised; anything else (a std::exception gives its
// what() text, other types a non-text payload naming the type) is reported now at `location`.
PanicPayload take_escaped_panic(SourceLocation location);
}  // namespace detail

}  // namespace runner
