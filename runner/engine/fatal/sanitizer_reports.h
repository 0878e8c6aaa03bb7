#pragma once

#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// Where a sanitizer runtime is linked in: a report of it that ends the process on a check's
// thread (AddressSanitizer, UndefinedBehaviorSanitizer halting on error, ThreadSanitizer with
// halt_on_error) is followed by "fatal error: test '{name}' triggered a sanitizer report" and
// the report's summary line. Without a sanitizer it does nothing.
void install_sanitizer_report_hooks();

// For a process whose check-end records a supervisor reads: the sanitizer's reports are kept
// aside, so that the one that ends the process becomes its check's output; others still go to
// standard error.
void keep_sanitizer_reports_for_records();

RUNNER_END_NAMESPACE
