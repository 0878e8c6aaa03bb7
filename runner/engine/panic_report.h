#pragma once

#include "core/panic_hook.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// The standard report: "\nthread '{name}' ({tid}) panicked at {file}:{line}:{col}:\n{payload}\n"
// plus the backtrace or the once-per-process note, into the thread's capture buffer or stderr.
void default_panic_hook(const PanicInfo& info);

// Makes default_panic_hook the standard panic handler of the process.
void install_panic_report();

RUNNER_END_NAMESPACE
