#include "runner/assert.h"

#include <cxxabi.h>

#include <charconv>
#include <exception>
#include <ostream>
#include <typeinfo>

#include "core/demangle.h"
#include "core/panic_hook.h"

RUNNER_BEGIN_NAMESPACE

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

std::string detail::describe_current_exception() {
  try {
    throw;
  } catch (const std::exception& thrown) {
    return demangled_name(typeid(thrown).name()) + ": " + debug_text(thrown.what());
  } catch (...) {
    const std::type_info* type = abi::__cxa_current_exception_type();
    return type != nullptr ? demangled_name(type->name()) : std::string("an exception of unknown type");
  }
}

bool detail::current_exception_says(std::string_view text) {
  try {
    throw;
  } catch (const std::exception& thrown) {
    return std::string_view(thrown.what()).find(text) != std::string_view::npos;
  } catch (...) {
    return false;
  }
}

namespace {
void put_number(std::ostream& out, double value) {
  char space[32];
  auto end = std::to_chars(space, space + sizeof(space), value).ptr;
  out.write(space, end - space);
}
}  // namespace

std::ostream& operator<<(std::ostream& out, const Approx& approx) {
  out << "approx(";
  put_number(out, approx.value());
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
  message += verdict_.details;
  if (severity_ == Severity::fatal) panic(std::move(message), location_);
  report_nonfatal_failure(std::move(message), location_);
}

RUNNER_END_NAMESPACE
