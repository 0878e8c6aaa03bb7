/*
 * Builds assertion failure messages and routes them either to panic or to the nonfatal report. The
 * exception checks rethrow the exception being handled so they can inspect it. ExceptionWatch lets
 * panics, skips and forced unwinding pass, then stores a failure Judgement whose details string is
 * heap-allocated by kept_details. Approx compares doubles exactly, by an absolute margin, or by a
 * relative epsilon.
 */
#include "runner/assert.h"

#include <cxxabi.h>

#include <charconv>
#include <cmath>
#include <exception>
#include <memory>
#include <ostream>
#include <typeinfo>

#include "runner/skip.h"
#include "runner/throws.h"

#include "core/demangle.h"
#include "core/panic_hook.h"

RUNNER_BEGIN_NAMESPACE

namespace detail {
// Within a handler: the exception being handled, as "{type}: {what() quoted}" for a
// std::exception, else its type; both types demangled.
std::string describe_current_exception();
// "\nexpected: {expected}\n  thrown: {thrown}"
std::string exception_details(std::string_view expected, std::string_view thrown);
// Whether what() of the exception being handled contains `text` (false for other types).
bool current_exception_says(std::string_view text);
}  // namespace detail

// Example: op "==", message "sizes", left "1", right "2" gives "assertion `left == right` failed:
// sizes\n  left: 1\n right: 2"; the padding right-aligns the two labels.
std::string detail::assertion_message(std::string_view op, std::string_view message,
                                      std::string_view left, std::string_view right) {
  std::string text = "assertion `left ";
  text += op;
  text += " right` failed";
  if (!message.empty()) {
    text += ": ";
    text += message;
  }
  text += "\n  left: ";
  text += left;
  text += "\n right: ";
  text += right;
  return text;
}

// Panics only when the condition is false; an empty message leaves just "assertion failed".
void assert_true(bool condition, std::string_view message, SourceLocation location) {
  if (condition) return;
  std::string text = "assertion failed";
  if (!message.empty()) {
    text += ": ";
    text += message;
  }
  panic(std::move(text), location);
}

std::string detail::comparison_details(std::string_view left, std::string_view right) {
  std::string text = "\n  left: ";
  text += left;
  text += "\n right: ";
  text += right;
  return text;
}

std::string detail::value_details(std::string_view value) {
  std::string text = "\n value: ";
  text += value;
  return text;
}

std::string detail::exception_details(std::string_view expected, std::string_view thrown) {
  std::string text = "\nexpected: ";
  text += expected;
  text += "\n  thrown: ";
  text += thrown;
  return text;
}

// Must be called inside a catch handler. The bare throw rethrows the exception in flight, and
// doing so with none in flight calls std::terminate.
std::string detail::describe_current_exception() {
  try {
    throw;
  } catch (const std::exception& thrown) {
    return demangled_name(typeid(thrown).name()) + ": " + debug_text(thrown.what());
  } catch (...) {
    // For a type not derived from std::exception, the ABI reports the type of the current
    // exception; the pointer may be null.
    const std::type_info* type = abi::__cxa_current_exception_type();
    return type != nullptr ? demangled_name(type->name()) : std::string("an exception of unknown type");
  }
}

bool detail::current_exception_says(std::string_view text) {
  try {
    throw;
  } catch (const std::exception& thrown) {
    // A std::exception matches when its what() contains the text as a substring; for example, "bad
    // index 3" contains "index".
    return std::string_view(thrown.what()).find(text) != std::string_view::npos;
  } catch (...) {
    return false;
  }
}

std::string* detail::kept_details(std::string&& details) {
  return new std::string(std::move(details));
}

detail::Judgement detail::judged(Verdict&& verdict) {
  // A pass keeps no details. A failure moves the details to the heap and returns an owning raw
  // pointer.
  if (verdict.passed) return {};
  return {false, kept_details(std::move(verdict.details))};
}

namespace {

detail::Judgement failed(std::string_view expected, std::string_view thrown) {
  return {false, detail::kept_details(detail::exception_details(expected, thrown))};
}

std::string expectation(detail::ExceptionWatch::Expect expect, std::string_view type,
                        std::string_view text) {
  switch (expect) {
    case detail::ExceptionWatch::Expect::any:
      return "an exception";
    case detail::ExceptionWatch::Expect::type:
      return "an exception of type " + std::string(type);
    case detail::ExceptionWatch::Expect::text:
      return "an exception whose message contains " + debug_text(text);
    case detail::ExceptionWatch::Expect::nothing:
      break;
  }
  return "no exception";
}

}  // namespace

void detail::ExceptionWatch::returned(std::string_view text) {
  // Returning normally is correct only when no exception was expected; otherwise the failure reads
  // "thrown: nothing".
  if (expect_ == Expect::nothing) return;
  judgement_ = failed(expectation(expect_, type_, text), "nothing");
}

void detail::ExceptionWatch::threw(std::string_view text) {
  // A panic or a skip inside the watched expression goes on to the check boundary, and so does
  // the unwinding of a cancelled thread.
  try {
    // The rethrow sorts the current exception. The three kinds that must reach the check boundary
    // are thrown on; everything else is swallowed so it can be judged below.
    throw;
  } catch (const PanicException&) {
    throw;
  } catch (const SkipRequest&) {
    throw;
  } catch (abi::__forced_unwind&) {
    throw;
  } catch (...) {
  }
  bool expected = false;
  switch (expect_) {
    case Expect::any:
      expected = true;
      break;
    case Expect::type:
      expected = recognises_();
      break;
    case Expect::text:
      expected = current_exception_says(text);
      break;
    case Expect::nothing:
      break;
  }
  // Only an exception that does not fit the expectation records a failure; with Expect::nothing,
  // every exception does.
  if (!expected) judgement_ = failed(expectation(expect_, type_, text), describe_current_exception());
}

bool Approx::matches(double other) const {
  // A NaN never compares equal, so it falls through to the finiteness test and fails.
  if (other == value_) return true;  // also equal infinities
  if (!std::isfinite(other) || !std::isfinite(value_)) return false;
  double difference = std::fabs(other - value_);
  if (difference <= margin_) return true;
  // The relative test scales by the larger magnitude. Example: value 100 with epsilon 1e-3 accepts
  // 100.09, since 0.09 <= 1e-3 * 100.09.
  return difference <= epsilon_ * std::fmax(std::fabs(other), std::fabs(value_));
}

namespace {
void put_number(std::ostream& out, double value) {
  char space[32];
  // to_chars without a format gives the shortest text that reads back to the same double, and 32
  // bytes hold any such text.
  auto end = std::to_chars(space, space + sizeof(space), value).ptr;
  out.write(space, end - space);
}
}  // namespace

std::ostream& operator<<(std::ostream& out, const Approx& approx) {
  out << "approx(";
  put_number(out, approx.value());
  // The epsilon is printed when it is set, or when no margin is set either, so the output always
  // names at least one tolerance.
  if (approx.relative() > 0 || approx.absolute() == 0) {
    out << ", epsilon ";
    put_number(out, approx.relative());
  }
  if (approx.absolute() > 0) {
    out << ", margin ";
    put_number(out, approx.absolute());
  }
  return out << ')';
}

// Not inlined: like the panic entry, its frame is where a brief backtrace starts.
[[gnu::noinline]] void detail::report_nonfatal_failure(std::string message,
                                                       SourceLocation location) {
  PanicPayload payload = PanicPayload::text(std::move(message));
  // std::uncaught_exceptions() > 0 tells the hook whether the failure is being reported while the
  // stack unwinds.
  run_panic_hook(PanicInfo{payload, location, true, std::uncaught_exceptions() > 0, false});
}

void detail::AssertionFailure::operator=(const MessageStream& note) && {
  // Adopting the details into a unique_ptr first frees them even when panic below leaves by an
  // exception.
  std::unique_ptr<std::string> details(details_);
  std::string message = "assertion `";
  message += expression_;
  message += "` failed";
  std::string extra = note.take_note();
  if (!extra.empty()) {
    message += ": ";
    message += extra;
  }
  if (details) message += *details;
  // A fatal failure panics; any other failure goes to report_nonfatal_failure.
  if (severity_ == Severity::fatal) panic(std::move(message), location_);
  report_nonfatal_failure(std::move(message), location_);
}

RUNNER_END_NAMESPACE
