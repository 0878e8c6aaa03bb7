#pragma once

#include <memory>
#include <vector>

#include "runner/listener.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// One RUNNER_LISTENER of the program.
struct ListenerType {
  const char* name;  // as written in the macro
  std::unique_ptr<Listener> (*make)();
};

// The registered listener types in the order of their names.
std::vector<ListenerType> listener_types();

RUNNER_END_NAMESPACE
