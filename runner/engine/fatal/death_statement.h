#pragma once

#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// True in a process started for a death test once its statement has begun: from then on the
// statement's own exit status is the answer, so exit() is not stopped.
bool death_statement_running();

RUNNER_END_NAMESPACE
