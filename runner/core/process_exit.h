#pragma once

#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// Flushes standard output and ends the process at once, without running static destructors:
// check threads may still be running (after fail-fast or an output error).
[[noreturn]] void end_process(int status);

RUNNER_END_NAMESPACE
