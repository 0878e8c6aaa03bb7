#pragma once

#include <string>
#include <typeinfo>

namespace runner {

// The name of a type as a reader writes it (demangled), or the compiler's name when it cannot
// be demangled.
std::string type_name_of(const std::type_info& type);

// Within a handler: the demangled type of the exception being handled ("an exception of
// unknown type" when the runtime cannot tell).
std::string current_exception_type_name();

}  // namespace runner
