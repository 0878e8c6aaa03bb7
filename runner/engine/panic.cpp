/*
 * Builds panic payloads and raises panics: a payload holds either a message or the readable name
 * of a thrown type, and panic_with_payload runs the panic hook with it before throwing a
 * PanicException that carries the payload and location.
 */
#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "engine/panic_report.h"
#include "runner/panic.h"

namespace runner {

PanicPayload PanicPayload::text(std::string message) {
  PanicPayload p;
  p.is_text_ = true;
  p.text_ = std::move(message);
  return p;
}

PanicPayload PanicPayload::non_text(const std::type_info& type) {
  PanicPayload p;
  p.is_text_ = false;
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  // When demangling fails or returns null, the raw name from type_info is kept.
  p.text_ = status == 0 && demangled ? demangled.get() : type.name();
  return p;
}

void detail::panic_with_payload(PanicPayload payload, SourceLocation location) {
  run_panic_hook(PanicInfo{payload, location, true});
  throw PanicException(std::move(payload), location);
}

void panic(std::string message, SourceLocation location) {
  detail::panic_with_payload(PanicPayload::text(std::move(message)), location);
}

}  // namespace runner
