#include "engine/startup.h"

#include <mutex>

#include "core/panic.h"
#include "engine/capture.h"
#include "engine/panic_report.h"
#include "engine/stack_overflow.h"
#include "engine/thread_start_guard.h"

RUNNER_BEGIN_NAMESPACE

void install_process_hooks() {
  // Reading the flag keeps the pthread_create replacement in every program that starts here.
  [[maybe_unused]] volatile bool guard_linked = kThreadStartGuardLinked;
  static std::once_flag once;
  std::call_once(once, [] {
    install_capturing_streams();
    install_panic_report();
    install_terminate_report();
  });
  install_stack_overflow_handler();
}

RUNNER_END_NAMESPACE
