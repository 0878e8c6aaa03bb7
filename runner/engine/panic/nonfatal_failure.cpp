/*
 * Turns a failed assertion into its text. A fatal assertion is handed to panic; any other is
 * reported through the panic hook while the check goes on.
 */
#include <exception>

#include "engine/panic/panic_report.h"
#include "runner/assert.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// Not inlined: like the panic entry, its frame is where a brief backtrace starts.
[[gnu::noinline]] void detail::report_nonfatal_failure(std::string message,
                                                       SourceLocation location) {
  PanicPayload payload = PanicPayload::text(std::move(message));
  // The uncaught_exceptions test flags a failure reported while an exception unwinds the stack,
  // such as one raised in a destructor.
  run_panic_hook(PanicInfo{payload, location, true, std::uncaught_exceptions() > 0, false});
}

void detail::AssertionFailure::operator=(const FailureNote& note) && {
  std::string message = "assertion `";
  message += expression_;
  message += "` failed";
  std::string extra = note.text();
  if (!extra.empty()) {
    message += ": ";
    message += extra;
  }
  // For expression "x > 0" and note "count", this gives "assertion `x > 0` failed: count",
  // followed by the verdict's details with no separator added.
  message += verdict_.details;
  if (severity_ == Severity::fatal) panic(std::move(message), location_);
  report_nonfatal_failure(std::move(message), location_);
}

RUNNER_END_NAMESPACE
