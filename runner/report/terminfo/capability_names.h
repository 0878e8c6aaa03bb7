#pragma once

#include <span>
#include <string_view>

#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// The standard short capability names in the order of the compiled format: a compiled
// description stores its capabilities by position in these lists.
std::span<const std::string_view> boolean_capability_names();  // 44 names
std::span<const std::string_view> number_capability_names();   // 39 names
std::span<const std::string_view> string_capability_names();   // 414 names

RUNNER_END_NAMESPACE
