#include "engine/run/crash_epilogue.h"

#include <time.h>
#include <unistd.h>

#include <atomic>

#include "engine/context/thread_identity.h"
#include "engine/fatal/last_report.h"
#include "engine/run/interrupt.h"

RUNNER_BEGIN_NAMESPACE
namespace {

// Long enough for the reports of a large run, short enough that a main thread stuck behind a
// lock the crashed thread held does not keep the process alive.
constexpr int kWaitMilliseconds = 5000;

std::atomic<bool> reports_written{false};

void wait_for_reports() {
  for (int waited = 0; waited < kWaitMilliseconds && !reports_written.load(); ++waited) {
    timespec pause{};
    pause.tv_nsec = 1'000'000;
    nanosleep(&pause, nullptr);
  }
}

// A check run on the main thread (no thread to spare) leaves nobody to write the reports.
bool on_main_thread() {
  return current_thread_id() == static_cast<long>(getpid());
}

// On the crashing thread, inside its signal handler: only atomics and a sleep.
void let_main_thread_report(int signal, const CheckContext& check) {
  if (on_main_thread() || !record_crash(signal, &check)) return;
  wait_for_reports();
}

// On the thread that called exit: the process ends with status 101 once this returns.
void let_main_thread_report_exit(AbruptEnd end, const CheckContext& check) {
  if (on_main_thread() || !record_check_exit(end, !check.on_body_thread(), &check)) return;
  wait_for_reports();
}

}  // namespace

void install_crash_epilogue() {
  set_crash_notice(let_main_thread_report);
  set_exit_notice(let_main_thread_report_exit);
}

void remove_crash_epilogue() {
  set_crash_notice(nullptr);
  set_exit_notice(nullptr);
}

void finish_crash_epilogue() {
  reports_written.store(true);
  for (;;) pause();
}

RUNNER_END_NAMESPACE
