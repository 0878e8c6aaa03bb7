#pragma once

#include <optional>

#include "runner/bench.h"
#include "runner/panic.h"
#include "runner/source_location.h"
#include "runner/test_case.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// The check boundary: calls the body once (a benchmark body with `bencher`) and returns
// nothing on success, the failure message of a failed result, or the payload of a panic.
// An exception that did not come from runner::panic is reported here at `declared_at` (the
// check's declared position: where it was thrown is no longer known once it is caught).
// Never inlined: its frame marks where the check's own frames begin in a backtrace.
std::optional<PanicPayload> call_check_body(const TestBody& body, Bencher& bencher,
                                            SourceLocation declared_at);

RUNNER_END_NAMESPACE
