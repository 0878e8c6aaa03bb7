/*
 * Reads the steady clock and returns nanoseconds since its epoch as an unsigned 64-bit count.
 */
#include <chrono>

#include "runner/bench.h"

RUNNER_BEGIN_NAMESPACE

std::uint64_t detail::bench_clock() {
  auto since_epoch = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count());
}

RUNNER_END_NAMESPACE
