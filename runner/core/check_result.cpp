/*
 * Maps an integer status to a check result: zero succeeds, and any other value fails with the
 * status quoted in the message.
 */
#include "runner/check_result.h"

RUNNER_BEGIN_NAMESPACE

CheckResult result_from_status(int status) {
  if (status == 0) return CheckResult::success();
  return CheckResult::failure(
      "the test returned a termination value with a non-zero status code (" +
      std::to_string(status) + ") which indicates a failure");
}

RUNNER_END_NAMESPACE
