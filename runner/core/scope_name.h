#pragma once

#include <string>
#include <string_view>

#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// The namespace path ("parser::numbers::") of the type whose type_info name is `name`, empty at
// global scope. Anonymous namespaces are left out; inline ones stay, as the type's name keeps
// them on every compiler.
std::string scope_from_type_name(std::string_view name);

// The same path from g++'s `__PRETTY_FUNCTION__` of a function declared at namespace scope
// ("const char* parser::{anonymous}::tag()" gives "parser::").
std::string scope_from_function_name(std::string_view function);

RUNNER_END_NAMESPACE
