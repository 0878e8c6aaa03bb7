#pragma once

#include <string>

#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// The readable form of a mangled name (the name itself when it does not demangle), with the
// library's versioned inline namespace left out: reports say runner::panic, whatever the release.
std::string demangled_name(const char* mangled);

RUNNER_END_NAMESPACE
