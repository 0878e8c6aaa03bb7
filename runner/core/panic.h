#pragma once

#include "runner/panic.h"
#include "runner/version.h"

// The runner's own side of raising panics, beside the public half in runner/panic.h.
RUNNER_BEGIN_NAMESPACE

// Makes a panic that cannot unwind (an exception reaching std::terminate) report and abort.
void install_terminate_report();

namespace detail {
// Called while an exception is being handled at a boundary: the payload of that exception.
// A runner panic was reported when it was raised; anything else (a std::exception gives its
// what() text, other types a non-text payload naming the type) is reported now at `location`.
PanicPayload take_escaped_panic(SourceLocation location);
}  // namespace detail

RUNNER_END_NAMESPACE
