#pragma once

#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// Installs the SIGSEGV/SIGBUS handler that reports a thread running off the end of its stack
// and aborts; other faults keep the default action. Prepares the calling thread too.
void install_stack_overflow_handler();

// Gives the calling thread an alternate signal stack (the handler cannot run on the exhausted
// stack) and records where its guard area lies. Idempotent; undone when the thread ends.
void prepare_thread_for_overflow_reports();

RUNNER_END_NAMESPACE
