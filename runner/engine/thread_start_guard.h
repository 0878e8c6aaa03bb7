#pragma once

#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// True when this build replaces pthread_create so that every new thread starts with its
// parent's capture buffer (std::thread, std::jthread and std::async all end up there).
// Referenced from start-up code so that the replacement is always linked in.
extern const bool kThreadStartGuardLinked;

RUNNER_END_NAMESPACE
