#include "engine/fatal/fatal_signals.h"

#include <signal.h>

#include <mutex>

#include "core/process_exit.h"
#include "engine/capture/capture_guards.h"
#include "engine/context/check_context.h"
#include "engine/fatal/last_report.h"

RUNNER_BEGIN_NAMESPACE
namespace {

void handle_fatal_signal(int signal, siginfo_t* info, void* context) {
  if (faulted_while_reporting()) end_nested_fault();
  report_fatal_signal(signal, info, context);
}

}  // namespace

void report_fatal_signal(int signal, const siginfo_t* info, const void* context) {
  // After a panic report or a stack-overflow report the abort says nothing more.
  if (!last_report_written()) {
    const CheckContext* check = check_context_of_this_thread();
    if (check != nullptr && claim_last_report()) {
      write_crash_report(*check, AbruptEnd{CheckEndKind::crash, signal},
                         FaultSite{signal, info, context, false});
      notice_crash(signal, *check);
    }
  }
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  // A fault happens again when the handler returns; a signal that was sent (abort, raise, kill)
  // must be sent again.
  if (info == nullptr || info->si_code <= 0) {
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal);
    pthread_sigmask(SIG_UNBLOCK, &just_this, nullptr);
    raise(signal);
  }
}

void report_uncaught_panic() {
  const CheckContext* check = check_context_of_this_thread();
  if (check == nullptr || !claim_last_report()) return;
  write_last_report(*check, AbruptEnd{CheckEndKind::uncaught_panic, 0});
  notice_crash(SIGABRT, *check);
}

void install_fatal_signal_handler() {
  static std::once_flag once;
  std::call_once(once, [] {
    set_uncaught_panic_report(report_uncaught_panic);
    struct sigaction action {};
    action.sa_sigaction = handle_fatal_signal;
    // A fault while the report is written comes back here, to end the process as the first.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGFPE, SIGILL, SIGABRT}) sigaction(signal, &action, nullptr);
  });
}

RUNNER_END_NAMESPACE
