#pragma once

// Set-up and tear-down for a whole run, on the main thread:
//   RUNNER_BEFORE_ALL(start_database) { db::start(); }
//   RUNNER_AFTER_ALL(stop_database) { db::stop(); }
// A before-all runs once before the first check starts, an after-all once after the last check
// has ended (also after failures); neither runs for --list. Several run in the order of their
// names (after-alls in the reverse order). Their output is shown only when they fail.

#include <cstddef>

#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE
namespace detail {

enum class RunHookKind { before_all, after_all };

struct RunHookRegistration {
  RunHookRegistration(RunHookKind kind, const char* name, void (*body)(), const char* file,
                      std::size_t line);
};

}  // namespace detail
RUNNER_END_NAMESPACE

#define RUNNER_BEFORE_ALL(name) RUNNER_DETAIL_RUN_HOOK(before_all, name)
#define RUNNER_AFTER_ALL(name) RUNNER_DETAIL_RUN_HOOK(after_all, name)
#define RUNNER_DETAIL_RUN_HOOK(kind, name)                                    \
  static void name();                                                         \
  static const ::runner::detail::RunHookRegistration runner_run_hook_##name(  \
      ::runner::detail::RunHookKind::kind, #name, &name, __FILE__, __LINE__); \
  static void name()
