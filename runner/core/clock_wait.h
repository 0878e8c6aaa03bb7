#pragma once

#include <chrono>
#include <cstdint>

#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// Waits counted by the monotonic clock, for settings given in whole seconds. The clock counts
// nanoseconds in a signed 64-bit number (about 292 years), so a setting can ask for more than it
// holds.

// `seconds` as a clock duration; a count past what the clock holds becomes the longest duration
// it holds.
std::chrono::steady_clock::duration clock_wait(std::uint64_t seconds);

// `start + wait`, or the clock's last instant when that lies past it.
std::chrono::steady_clock::time_point wait_deadline(std::chrono::steady_clock::time_point start,
                                                    std::chrono::steady_clock::duration wait);

RUNNER_END_NAMESPACE
