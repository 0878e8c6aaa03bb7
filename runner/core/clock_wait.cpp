/*
 * Turns whole-second settings into steady-clock durations and deadlines that stop at the clock's
 * maximum instead of overflowing its signed count.
 */
#include "core/clock_wait.h"

RUNNER_BEGIN_NAMESPACE

std::chrono::steady_clock::duration clock_wait(std::uint64_t seconds) {
  using Duration = std::chrono::steady_clock::duration;
  constexpr auto longest =
      std::chrono::duration_cast<std::chrono::seconds>(Duration::max()).count();
  // The comparison is unsigned, so any count above what the clock holds returns Duration::max()
  // rather than wrapping negative.
  if (seconds > static_cast<std::uint64_t>(longest)) return Duration::max();
  return std::chrono::seconds(static_cast<std::int64_t>(seconds));
}

std::chrono::steady_clock::time_point wait_deadline(std::chrono::steady_clock::time_point start,
                                                    std::chrono::steady_clock::duration wait) {
  using Clock = std::chrono::steady_clock;
  // Comparing against the remaining gap means start + wait is only computed when it cannot
  // overflow; a wait that reaches the gap yields the last instant.
  if (wait >= Clock::time_point::max() - start) return Clock::time_point::max();
  return start + wait;
}

RUNNER_END_NAMESPACE
