/*
 * Demangles a type's name with the C++ ABI demangler, freeing its allocated result with std::free
 * and falling back to the raw name when demangling fails.
 */
#include "core/type_name.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

std::string type_name(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> plain(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  return status == 0 && plain ? std::string(plain.get()) : std::string(type.name());
}

RUNNER_END_NAMESPACE
