#pragma once

#include <optional>

#include "core/duration.h"
#include "core/outcome.h"
#include "core/time_limits.h"
#include "runner/panic.h"
#include "runner/test_case.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// Judges how a body ended against the descriptor's expectation and the time limits.
// `payload` is absent when the body returned success.
TestOutcome classify_outcome(const CaseDescriptor& descriptor, const PanicPayload* payload,
                             const std::optional<TimeLimits>& time_limits,
                             const std::optional<Duration>& exec_time);

RUNNER_END_NAMESPACE
