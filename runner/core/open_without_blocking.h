#pragma once

#include <sys/types.h>

#include <string>

#include "core/io_error.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// Opens `path` for writing (`flags` adds O_CREAT, O_TRUNC, O_EXCL as wanted; close-on-exec is
// always set) without waiting for anything: a FIFO that nobody reads is the error "a FIFO with no
// reader" at once, where a plain open would wait for a reader for ever. The descriptor returned
// is blocking again, for ordinary writes.
IoValue<int> open_without_blocking(const std::string& path, int flags, mode_t mode = 0666);

RUNNER_END_NAMESPACE
