#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "core/outcome.h"
#include "runner/test_case.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// A check's own time limit (runner::timeout), applied alike in this process and by a supervisor.

// The failure of a check that ended `took` after its start, when that is past its limit: a
// passing outcome becomes "took 352 ms, longer than its timeout of 100 ms". A check in this
// process cannot be stopped, so its limit is judged once it has ended.
void judge_overrun(const CaseDescriptor& descriptor, std::chrono::steady_clock::duration took,
                   TestOutcome& outcome);

// A limit as a clock duration: the longest the clock holds when it holds no more.
std::chrono::steady_clock::duration timeout_wait(std::chrono::milliseconds limit);

// What a supervised check stopped at its limit fails with: "killed at its timeout of 100 ms".
std::string killed_at_timeout_message(std::chrono::milliseconds limit);

RUNNER_END_NAMESPACE
