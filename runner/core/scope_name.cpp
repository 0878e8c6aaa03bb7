#include <string>
#include <string_view>

#include "core/scope_name.h"

#include "core/demangle.h"

RUNNER_BEGIN_NAMESPACE
namespace {

bool is_anonymous(std::string_view segment) {
  return segment == "(anonymous namespace)" || segment == "{anonymous}";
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
  const std::string demangled = demangled_name(mangled.c_str());
  if (demangled == mangled) return {};  // not a mangled name
  return scope_from_qualified(demangled);
}

std::string scope_from_function_name(std::string_view function) {
  // "<return type> <qualified name>(<parameters>)"; the return type given is "const char*".
  const std::size_t open = function.find('(');
  if (open == std::string_view::npos) return {};
  function = function.substr(0, open);
  const std::size_t space = function.rfind(' ');
  if (space != std::string_view::npos) function.remove_prefix(space + 1);
  return scope_from_qualified(function);
}

RUNNER_END_NAMESPACE
