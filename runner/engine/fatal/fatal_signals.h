#pragma once

#include "runner/version.h"

#include <signal.h>

RUNNER_BEGIN_NAMESPACE

// Installs the handler that names the check whose thread (or a thread it started) received a
// fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) before the process dies of it. Faults
// outside checks keep the default action. SIGSEGV and SIGBUS reach it through the stack-overflow
// handler, which keeps the first look at them.
void install_fatal_signal_handler();

// Writes the report when the calling thread works for a check, then lets the process die of
// `signal` with the default action. Returns only when the signal is a fault that will repeat
// once the handler returns. `context` is the handler's ucontext_t (or null): the report says
// where the fault happened. Safe in a signal handler.
void report_fatal_signal(int signal, const siginfo_t* info, const void* context);

// The report of a check whose panic could not be caught (std::terminate): what it captured,
// its panic report last, under its name on the last report's descriptor; then the run may
// report what it knows before the process aborts.
void report_uncaught_panic();

RUNNER_END_NAMESPACE
