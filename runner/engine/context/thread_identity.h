#pragma once

#include <string_view>

#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// Gives the calling thread the full name of the check it runs. The operating system keeps only
// 15 bytes of a thread name, so reports take the name from here. `name` must outlive the thread.
void set_check_thread_name(std::string_view name);

// The check name of the calling thread, "main" for the process's first thread, otherwise
// "<unnamed>". Safe to call from a signal handler.
std::string_view current_thread_name();

// The operating system's identifier of the calling thread.
long current_thread_id();

RUNNER_END_NAMESPACE
