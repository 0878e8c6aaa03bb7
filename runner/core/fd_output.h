#pragma once

#include <mutex>
#include <string_view>

#include "core/io_error.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// Writes all bytes to a file descriptor: retried while interrupted, "failed to write whole
// buffer" when the system accepts no bytes. Writes to descriptors 1 and 2 hold a process-wide
// lock per descriptor so that each call stays whole with respect to other threads.
IoResult write_all(int fd, std::string_view bytes);

// The same without the lock, and without telling what went wrong: for code that may run in a
// signal handler or while another thread holds the lock. Stops at the first error.
void write_raw(int fd, std::string_view bytes);

// The lock write_all holds for `fd`. It is recursive, so a thread that keeps standard error
// locked (to stop other threads' output from following a fatal report) can still write to it.
std::recursive_mutex& output_lock(int fd);

RUNNER_END_NAMESPACE
