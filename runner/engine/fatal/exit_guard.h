#pragma once

#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// True when this build replaces exit and quick_exit so that a check (or a thread it started)
// calling them names itself and ends the process with status 101 instead of its own status.
// Referenced from start-up code so that the replacement is always linked in.
extern const bool kExitGuardLinked;

RUNNER_END_NAMESPACE
