#include <exception>

#include "engine/panic_report.h"
#include "runner/assert.h"

namespace runner {

// Not inlined: like the panic entry, its frame is where a brief backtrace starts.
[[gnu::noinline]] void detail::report_nonfatal_failure(std::string message,
                                                       SourceLocation location) {
  PanicPayload payload = PanicPayload::text(std::move(message));
  run_panic_hook(PanicInfo{payload, location, true, std::uncaught_exceptions() > 0, false});
}

}  // namespace runner
