/*
 * Applies a check's own millisecond limit in three ways: after the fact to a passed outcome, as a
 * saturating clock duration for waiting, and as the message a killed check fails with.
 */
#include "engine/run/check_timeout.h"

RUNNER_BEGIN_NAMESPACE
namespace {

std::string milliseconds_text(std::chrono::milliseconds time) {
  return std::to_string(time.count()) + " ms";
}

}  // namespace

void judge_overrun(const CaseDescriptor& descriptor, std::chrono::steady_clock::duration took,
                   TestOutcome& outcome) {
  // Only a passed outcome with a timeout is judged; any other outcome keeps its own result.
  if (!descriptor.timeout || outcome.kind != TestOutcome::Kind::passed) return;
  const auto took_ms = std::chrono::duration_cast<std::chrono::milliseconds>(took);
  // The duration is truncated to whole milliseconds, so 100.9 ms against a 100 ms limit passes
  // because 100 <= 100.
  if (took_ms <= *descriptor.timeout) return;
  outcome = TestOutcome::failed_with("took " + milliseconds_text(took_ms) +
                                     ", longer than its timeout of " +
                                     milliseconds_text(*descriptor.timeout));
}

std::chrono::steady_clock::duration timeout_wait(std::chrono::milliseconds limit) {
  using Wait = std::chrono::steady_clock::duration;
  // A zero or negative limit means no waiting at all.
  if (limit <= std::chrono::milliseconds::zero()) return Wait::zero();
  // A limit the clock cannot hold would overflow in the cast, so it saturates at Wait::max().
  if (limit >= std::chrono::duration_cast<std::chrono::milliseconds>(Wait::max()))
    return Wait::max();
  return std::chrono::duration_cast<Wait>(limit);
}

std::string killed_at_timeout_message(std::chrono::milliseconds limit) {
  return "killed at its timeout of " + milliseconds_text(limit);
}

RUNNER_END_NAMESPACE
