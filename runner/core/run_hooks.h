#pragma once

#include <cstddef>
#include <vector>

#include "runner/run_hooks.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// One RUNNER_BEFORE_ALL or RUNNER_AFTER_ALL of the program.
struct RunHook {
  detail::RunHookKind kind;
  const char* name;
  void (*body)();
  const char* file;
  std::size_t line;
};

// The hooks of one kind in the order they run: before-alls by name, after-alls by name reversed.
std::vector<RunHook> run_hooks(detail::RunHookKind kind);

RUNNER_END_NAMESPACE
