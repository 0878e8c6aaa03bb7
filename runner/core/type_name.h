#pragma once

#include <string>
#include <typeinfo>

#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// The readable (demangled) name of a type; the compiler's own name when it cannot be demangled.
std::string type_name(const std::type_info& type);

RUNNER_END_NAMESPACE
