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

// On the crashing thread, inside its signal handler: only atomics and a sleep.
void let_main_thread_report(int signal, const CheckContext& check) {
  // A check run on the main thread (no thread to spare) leaves nobody to write the reports.
  if (current_thread_id() == static_cast<long>(getpid())) return;
  if (!record_crash(signal, &check)) return;
  for (int waited = 0; waited < kWaitMilliseconds && !reports_written.load(); ++waited) {
    timespec pause{};
    pause.tv_nsec = 1'000'000;
    nanosleep(&pause, nullptr);
  }
}

}  // namespace

void install_crash_epilogue() {
  set_crash_notice(let_main_thread_report);
}

void remove_crash_epilogue() {
  set_crash_notice(nullptr);
}

void finish_crash_epilogue() {
  reports_written.store(true);
  for (;;) pause();
}

RUNNER_END_NAMESPACE
