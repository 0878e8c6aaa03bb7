/*
 * Decides a check's outcome in two steps. First it checks whether the panic payload meets the
 * descriptor's panic expectation. Then, only for a pass, it checks whether the measured time
 * crossed an enforced critical limit, which turns the pass into a time-limit failure.
 * judge_expectation handles the three expectation kinds, and not_panicked_message adds the
 * declared source position when one is known.
 */
#include "engine/check/classify_outcome.h"

#include <string>

#include "core/time_limits.h"
#include "runner/debug_form.h"

RUNNER_BEGIN_NAMESPACE
namespace {

std::string not_panicked_message(const CaseDescriptor& descriptor) {
  std::string message = "test did not panic as expected";
  if (!descriptor.source_file.empty()) {
    message += " at ";
    message += descriptor.source_file;
    message +=
        ":" + std::to_string(descriptor.start_line) + ":" + std::to_string(descriptor.start_column);
  }
  return message;
}

TestOutcome judge_expectation(const CaseDescriptor& descriptor, const PanicPayload* payload) {
  const PanicExpectation& expected = descriptor.panic_expectation;
  switch (expected.kind) {
    case PanicExpectation::Kind::none:
      // With no expectation, any panic fails the check, with no message added here.
      return payload == nullptr ? TestOutcome::passed() : TestOutcome::failed();
    case PanicExpectation::Kind::any:
      return payload != nullptr ? TestOutcome::passed()
                                : TestOutcome::failed_with(not_panicked_message(descriptor));
    case PanicExpectation::Kind::with_message:
      break;
  }
  if (payload == nullptr) return TestOutcome::failed_with(not_panicked_message(descriptor));
  // A payload that is not text cannot contain the substring, so it fails the check.
  if (!payload->is_text()) {
    // The type identity is shown as the C++ expression that would name it.
    return TestOutcome::failed_with(
        "expected panic with string value,\n found non-string value: `" + std::string("typeid(") +
        payload->type_name() + ")`\n     expected substring: " + debug_text(expected.message));
  }
  // Substring match: an empty expected message matches any text payload.
  if (payload->message().find(expected.message) != std::string::npos) return TestOutcome::passed();
  return TestOutcome::failed_with("panic did not contain expected string\n      panic message: " +
                                  debug_text(payload->message()) +
                                  "\n expected substring: " + debug_text(expected.message));
}

}  // namespace

TestOutcome classify_outcome(const CaseDescriptor& descriptor, const PanicPayload* payload,
                             const std::optional<TimeLimits>& time_limits,
                             const std::optional<Duration>& exec_time) {
  TestOutcome outcome = judge_expectation(descriptor, payload);
  // A failed outcome is kept as it is. Only a pass is checked against the limits, and only when
  // limits exist, are enforced and a time was measured.
  if (outcome.kind == TestOutcome::Kind::passed && time_limits && time_limits->enforce &&
      exec_time && is_critical(*time_limits, descriptor.kind, *exec_time)) {
    return TestOutcome::time_limit_exceeded();
  }
  return outcome;
}

RUNNER_END_NAMESPACE
