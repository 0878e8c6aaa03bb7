/*
 * Same demangling as type_name, plus the type of the exception currently being handled, with a
 * fixed text when the runtime reports none.
 */
#include "core/type_names.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace runner {

std::string type_name_of(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  return status == 0 && demangled ? std::string(demangled.get()) : std::string(type.name());
}

std::string current_exception_type_name() {
  // Null when no exception is being handled.
  const std::type_info* type = abi::__cxa_current_exception_type();
  return type != nullptr ? type_name_of(*type) : std::string("an exception of unknown type");
}

}  // namespace runner
