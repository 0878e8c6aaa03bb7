#pragma once

#include "core/panic_hook.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// The standard report: "\nthread '{name}' ({tid}) panicked at {file}:{line}:{col}:\n{payload}\n"
// plus the backtrace or the once-per-process note, into the thread's capture buffer or stderr.
void default_panic_hook(const PanicInfo& info);

// Makes default_panic_hook the standard panic handler of the process.
void install_panic_report();

// The once-per-process note written with the first panic report when backtraces are off.
inline constexpr const char* kBacktraceNote =
    "note: run with `TEST_BACKTRACE=1` environment variable to display a backtrace\n";

// Whether the once-per-process backtrace note has been written. A supervised run's worker is
// told when an earlier worker of the same run wrote it, so that the run shows it once.
bool backtrace_note_used();
void mark_backtrace_note_used();

RUNNER_END_NAMESPACE
