#pragma once

#include <time.h>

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

// A time since a clock's epoch in the form the system's timed waits take.
template <class Duration>
timespec to_timespec(Duration since_epoch) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch);
  timespec result{};
  result.tv_sec = static_cast<time_t>(seconds.count());
  result.tv_nsec = static_cast<long>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch - seconds).count());
  return result;
}

RUNNER_END_NAMESPACE
