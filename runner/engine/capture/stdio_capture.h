#pragma once

#include <stdio.h>

#include "engine/capture/capture.h"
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

// True when `stream` is standard output or standard error while a run captures: the stream
// that stands in for either, or the stream it replaced (which std::wcout and any FILE* kept
// from before the run still write to).
bool is_captured_standard_stream(FILE* stream);

// The descriptor (1 or 2) of a captured standard stream, as is_captured_standard_stream
// tells; -1 for any other stream.
int captured_standard_fd(FILE* stream);

// The stream that `stream` stands in for while a run captures, else `stream` itself.
FILE* stream_behind(FILE* stream);

// At the end of a check, on its thread: points `stdout` and `stderr` back at the capturing
// streams and puts back what the check changed of std::cout, std::cerr and std::clog, and
// flushes the files the check reopened its standard streams on. A few comparisons when the
// check changed nothing.
void restore_standard_streams(CaptureBuffer* ended);

// In a child process forked by a check: `stdout` and `stderr` are the C library's streams
// again, writing to the descriptors the child inherited (async-signal-safe).
void forget_stdio_capture_in_forked_child();

RUNNER_END_NAMESPACE
