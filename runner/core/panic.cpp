#include "runner/panic.h"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <memory>

#include "core/demangle.h"
#include "core/failure_context.h"
#include "core/panic.h"
#include "core/panic_hook.h"
#include "core/process_exit.h"

RUNNER_BEGIN_NAMESPACE
namespace {

// How many panics of this thread are between being raised and being thrown (their report is
// being written). A second one cannot be caught.
thread_local int panics_in_report = 0;

class ReportDepth {
 public:
  ReportDepth() { ++panics_in_report; }
  ~ReportDepth() { --panics_in_report; }
  ReportDepth(const ReportDepth&) = delete;
  ReportDepth& operator=(const ReportDepth&) = delete;
};

// The payload of the exception being handled when it did not come from runner::panic: for a
// std::exception its type and what() as text, otherwise the identity of its type.
PanicPayload foreign_exception_payload() {
  try {
    throw;
  } catch (const std::exception& escaped) {
    return PanicPayload::text(demangled_name(typeid(escaped).name()) + ": " + escaped.what());
  } catch (...) {
    const std::type_info* type = abi::__cxa_current_exception_type();
    return type != nullptr ? PanicPayload::non_text(*type)
                           : PanicPayload::text("an exception of unknown type");
  }
}

// What the report says of a foreign exception: a payload that is not a text is shown by its
// type, which is all there is to know of it.
PanicPayload reported_form(const PanicPayload& payload) {
  if (payload.is_text()) return payload;
  return PanicPayload::text("exception of type " + payload.type_name());
}

[[noreturn]] void report_terminate() {
  thread_local bool terminating = false;
  if (terminating) abort_after_report();
  terminating = true;
  SourceLocation location = kUnknownLocation;
  PanicPayload payload = PanicPayload::text("std::terminate was called with no exception");
  if (std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const PanicException& escaped) {
      // Its own report is already out; this one says why the process stops.
      payload = PanicPayload::text("a panic reached a frame that cannot unwind it");
      location = escaped.location();
    } catch (...) {
      payload = reported_form(foreign_exception_payload());
    }
  }
  run_panic_hook(PanicInfo{payload, location, false, false});
  abort_after_report();
}

}  // namespace

PanicPayload PanicPayload::text(std::string message) {
  PanicPayload p;
  p.is_text_ = true;
  p.text_ = std::move(message);
  return p;
}

PanicPayload PanicPayload::non_text(const std::type_info& type) {
  PanicPayload p;
  p.is_text_ = false;
  p.text_ = demangled_name(type.name());
  return p;
}

// Not inlined: its frame is where a brief backtrace starts.
[[gnu::noinline]] void detail::panic_with_payload(PanicPayload payload, SourceLocation location) {
  {
    ReportDepth depth;
    // One raised inside a report cannot be thrown. One raised while unwinding (in a destructor)
    // can, and may be caught there; if it is not, it reaches std::terminate, which aborts.
    bool in_report = panics_in_report > 1;
    bool nested = in_report || std::uncaught_exceptions() > 0;
    run_panic_hook(PanicInfo{payload, location, !in_report, nested});
    if (in_report) abort_after_report();
  }
  throw PanicException(std::move(payload), location);
}

void panic(std::string message, SourceLocation location) {
  detail::panic_with_payload(PanicPayload::text(std::move(message)), location);
}

// Not inlined: like panic_with_payload, its frame starts a brief backtrace.
[[gnu::noinline]] PanicPayload detail::take_escaped_panic(SourceLocation location) {
  PanicPayload payload;
  try {
    throw;
  } catch (const PanicException& raised) {
    return raised.payload();
  } catch (...) {
    payload = foreign_exception_payload();
  }
  ReportDepth depth;
  EscapedReport escaped;
  run_panic_hook(PanicInfo{reported_form(payload), location, true, panics_in_report > 1});
  return payload;
}

void install_terminate_report() {
  std::set_terminate(report_terminate);
}

RUNNER_END_NAMESPACE
