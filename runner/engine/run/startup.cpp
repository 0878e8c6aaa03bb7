#include "engine/run/startup.h"

#include <pthread.h>

#include <mutex>

#include "core/panic.h"
#include "engine/capture/capture.h"
#include "engine/capture/stdio_capture.h"
#include "engine/context/check_context.h"
#include "engine/run/interrupt.h"
#include "engine/fatal/exit_guard.h"
#include "engine/fatal/fatal_signals.h"
#include "engine/fatal/sanitizer_reports.h"
#include "engine/panic/crash_site.h"
#include "engine/panic/panic_report.h"
#include "engine/fatal/stack_overflow.h"
#include "engine/check/thread_start_guard.h"
#include "engine/capture/wide_stdio.h"

RUNNER_BEGIN_NAMESPACE
namespace {

// A process a check forks is the check's business: there the runner captures nothing, and
// exit, crashes and signals behave as without it. (A supervised run's worker is started with
// posix_spawn and an exec, so it begins afresh and is no such child.)
void leave_forked_child_alone() {
  forget_capture_in_forked_child();
  forget_stdio_capture_in_forked_child();
  forget_check_in_forked_child();
  forget_interrupt_handler_in_forked_child();
}

}  // namespace

void install_process_hooks() {
  // Reading the flag keeps the pthread_create replacement in every program that starts here.
  [[maybe_unused]] volatile bool guard_linked = kThreadStartGuardLinked;
  [[maybe_unused]] volatile bool exit_guard_linked = kExitGuardLinked;
  [[maybe_unused]] volatile bool wide_stdio_linked = kWideStdioLinked;
  static std::once_flag once;
  std::call_once(once, [] {
    install_capturing_streams();
    install_panic_report();
    install_crash_site_report();
    install_sanitizer_report_hooks();
    install_terminate_report();
    install_late_output_report();
    pthread_atfork(nullptr, nullptr, leave_forked_child_alone);
  });
  install_stack_overflow_handler();
  install_fatal_signal_handler();
}

RUNNER_END_NAMESPACE
