#pragma once

#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// Read at start-up so that a program linking the engine keeps the replaced wide output
// functions, which route wide text to a check's captured output like narrow text.
extern const bool kWideStdioLinked;

RUNNER_END_NAMESPACE
