#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "runner/declare.h"
#include "runner/test_case.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// The descriptor of a check declared at `file:line` under the short name `name`.
CaseDescriptor declared_descriptor(std::string_view name, const char* file, std::size_t line);

// Applies the attributes of a declaration to its descriptor, in the order given.
void apply_attributes(CaseDescriptor& descriptor, std::initializer_list<Attribute> attributes);

// Adds a declared case to the registry. The cases of one `group` (a table or typed check, or a
// check on its own) stay together in `position` order.
void declare_generated(TestCase test_case, std::string group, std::size_t position);

RUNNER_END_NAMESPACE
