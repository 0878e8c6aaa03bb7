#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "core/scope_name.h"

namespace runner {
namespace {

bool is_anonymous(std::string_view segment) {
  return segment == "(anonymous namespace)";
}

// "a::(anonymous namespace)::b::tag" gives "a::b::": every segment but the last (the tag itself),
// without anonymous namespaces.
std::string scope_from_qualified(std::string_view qualified) {
  std::string scope;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = qualified.find("::", start);
    if (end == std::string_view::npos) break;  // the rest is the tag's own name
    const std::string_view segment = qualified.substr(start, end - start);
    if (!segment.empty() && !is_anonymous(segment)) {
      scope.append(segment);
      scope.append("::");
    }
    start = end + 2;
  }
  return scope;
}

}  // namespace

std::string scope_from_type_name(std::string_view name) {
  // g++ marks the names of types private to one file with a leading '*'.
  if (!name.empty() && name.front() == '*') name.remove_prefix(1);
  const std::string mangled(name);
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status), std::free);
  if (status != 0 || !demangled) return {};
  return scope_from_qualified(demangled.get());
}

}  // namespace runner
