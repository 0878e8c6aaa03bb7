#pragma once

#include <string>
#include <typeinfo>

namespace runner {

// The readable (demangled) name of a type; the compiler's own name when it cannot be demangled.
std::string type_name(const std::type_info& type);

}  // namespace runner
