#pragma once

#include <string>
#include <string_view>
#include <typeinfo>

#include "runner/source_location.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// What a panic carries: nearly always a text; otherwise only the name of the value's type.
class PanicPayload {
 public:
  static PanicPayload text(std::string message);
  static PanicPayload non_text(const std::type_info& type);

  bool is_text() const { return is_text_; }
  // The message for a text payload.
  const std::string& message() const { return text_; }
  // Demangled type name for a non-text payload.
  const std::string& type_name() const { return text_; }

 private:
  bool is_text_ = true;
  std::string text_;
};

// The exception that carries a panic from where it was raised to the check boundary.
// Its report has already been written when it is thrown.
class PanicException {
 public:
  PanicException(PanicPayload payload, SourceLocation location)
      : payload_(std::move(payload)), location_(location) {}
  const PanicPayload& payload() const { return payload_; }
  const SourceLocation& location() const { return location_; }

 private:
  PanicPayload payload_;
  SourceLocation location_;
};

// Ends the current check (or the thread) with a text payload. The panic report is written on
// the calling thread first, then the panic unwinds to the nearest check boundary.
[[noreturn]] void panic(std::string message,
                        SourceLocation location = SourceLocation::current());

// Ends the current check with a non-text payload, identified by its type.
template <class T>
[[noreturn]] void panic_any(const T& value, SourceLocation location = SourceLocation::current());

namespace detail {
[[noreturn]] void panic_with_payload(PanicPayload payload, SourceLocation location);
}

template <class T>
[[noreturn]] void panic_any(const T& /*value*/, SourceLocation location) {
  detail::panic_with_payload(PanicPayload::non_text(typeid(T)), location);
}

RUNNER_END_NAMESPACE
