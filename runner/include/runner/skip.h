#pragma once

#include <string>
#include <string_view>

#include "runner/source_location.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// Ends the running check at once and reports it as ignored, with the reason when one is given,
// exactly as a check declared with runner::ignore("reason") is reported. Failures reported
// before it still fail the check. Call it on the check's own thread.
[[noreturn]] void skip(SourceLocation location = SourceLocation::current());
[[noreturn]] void skip(std::string_view reason,
                       SourceLocation location = SourceLocation::current());

namespace detail {
// What skip() throws to reach the check boundary. It is neither a panic nor an exception that
// the exception assertions look at.
struct SkipRequest {
  std::string reason;
};
}  // namespace detail

RUNNER_END_NAMESPACE
