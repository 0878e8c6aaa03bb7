#pragma once

#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// While a run captures output, points the C library's `stdout` and `stderr` at unbuffered
// streams that give each write to the calling thread's capture buffer, or to the stream they
// replaced when the thread has none. Every stdio function that writes to standard output or
// standard error goes through them (printf, puts, putchar, fwrite, perror, the fortified forms,
// the message of a failed assert). Idempotent.
void install_stdio_capture();

// Puts the original streams back.
void remove_stdio_capture();

RUNNER_END_NAMESPACE
