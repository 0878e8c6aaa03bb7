#include "engine/run/interrupt.h"

#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

RUNNER_BEGIN_NAMESPACE
namespace {

constexpr int kInterruptSignals[] = {SIGINT, SIGTERM};

// The only state the handler touches: lock-free atomics.
std::atomic<int> recorded_signal{0};
std::atomic<int> recorded_crash{0};
std::atomic<const void*> recorded_crash_check{nullptr};
// How the check ended the process when it called exit or quick_exit.
std::atomic<CheckEndKind> recorded_exit_kind{CheckEndKind::exit};
std::atomic<int> recorded_exit_status{0};
std::atomic<bool> recorded_exit_on_started_thread{false};
std::atomic<InterruptWake*> current_wake{nullptr};
// Handlers between reading current_wake and returning from its wake.
std::atomic<int> wakes_in_progress{0};

static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<InterruptWake*>::is_always_lock_free);

// Main thread only.
struct Installed {
  bool active[2] = {false, false};
  struct sigaction previous[2];
};
Installed installed;
bool installed_now = false;

void call_wake() {
  wakes_in_progress.fetch_add(1);
  if (InterruptWake* wake = current_wake.load()) wake->call();
  wakes_in_progress.fetch_sub(1);
}

// True when `sig` is the first signal recorded.
bool record_first(int sig) {
  int none = 0;
  if (!recorded_signal.compare_exchange_strong(none, sig)) return false;
  call_wake();
  return true;
}

extern "C" void on_interrupt(int sig) {
  const int saved_errno = errno;
  if (!record_first(sig)) {
    // The second signal takes its default action as soon as this handler returns.
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    sigaction(sig, &default_action, nullptr);
    raise(sig);
  }
  errno = saved_errno;
}

}  // namespace

void install_interrupt_handler() {
  if (installed_now) return;
  recorded_signal.store(0);
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  for (int sig : kInterruptSignals) sigaddset(&action.sa_mask, sig);
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < 2; ++i) {
    const int sig = kInterruptSignals[i];
    installed.active[i] = false;
    if (sigaction(sig, nullptr, &installed.previous[i]) != 0) continue;
    // A signal the process was started ignoring (a background job) stays ignored.
    if (installed.previous[i].sa_handler == SIG_IGN) continue;
    installed.active[i] = sigaction(sig, &action, nullptr) == 0;
  }
  installed_now = true;
}

void remove_interrupt_handler() {
  if (!installed_now) return;
  for (int i = 0; i < 2; ++i) {
    if (installed.active[i]) sigaction(kInterruptSignals[i], &installed.previous[i], nullptr);
    installed.active[i] = false;
  }
  installed_now = false;
  recorded_signal.store(0);
}

void forget_interrupt_handler_in_forked_child() {
  if (!installed_now) return;
  for (int i = 0; i < 2; ++i) {
    if (installed.active[i]) sigaction(kInterruptSignals[i], &installed.previous[i], nullptr);
    installed.active[i] = false;
  }
  installed_now = false;
}

void record_interrupt(int sig) {
  const int saved_errno = errno;
  (void)record_first(sig);
  errno = saved_errno;
}

int interrupt_signal() {
  return recorded_signal.load();
}

bool record_crash(int signal, const void* check) {
  int none = 0;
  if (!recorded_crash.compare_exchange_strong(none, signal)) return false;
  recorded_crash_check.store(check);
  call_wake();
  return true;
}

bool record_check_exit(AbruptEnd end, bool started_thread, const void* check) {
  // Stored first: the main thread may see the record before it is woken. Only the thread that
  // claimed the process's last report gets here.
  recorded_exit_kind.store(end.kind);
  recorded_exit_status.store(end.code);
  recorded_exit_on_started_thread.store(started_thread);
  recorded_crash_check.store(check);
  int none = 0;
  if (!recorded_crash.compare_exchange_strong(none, kCheckExited)) return false;
  call_wake();
  return true;
}

int crash_signal() {
  return recorded_crash.load();
}

const void* crashed_check() {
  return recorded_crash_check.load();
}

std::string crash_message(int signal) {
  if (signal == kCheckExited) {
    return "process exited: the test " +
           check_end_text(AbruptEnd{recorded_exit_kind.load(), recorded_exit_status.load()},
                          recorded_exit_on_started_thread.load());
  }
  std::string text = "process crashed: signal " + std::to_string(signal);
  if (const char* name = sigabbrev_np(signal)) text += std::string(" (SIG") + name + ")";
  return text;
}

std::string crash_interruption_message() {
  return recorded_crash.load() == kCheckExited ? "interrupted: the process exited"
                                               : "interrupted: the process crashed";
}

InterruptWake::InterruptWake(Wake wake, void* context) : wake_(wake), context_(context) {
  current_wake.store(this);
  // A signal recorded before the store may have found no wake to call; calling twice is allowed.
  if (recorded_signal.load() != 0 || recorded_crash.load() != 0) call();
}

InterruptWake::~InterruptWake() {
  current_wake.store(nullptr);
  // A handler on another thread may still be inside call(); it never blocks, so this ends soon.
  while (wakes_in_progress.load() != 0) std::this_thread::yield();
}

std::string interrupted_message(int signal) {
  if (signal == 0) return "interrupted";
  std::string text = "interrupted by signal " + std::to_string(signal);
  if (signal == SIGINT) text += " (SIGINT)";
  if (signal == SIGTERM) text += " (SIGTERM)";
  return text;
}

int interrupted_exit_status(int signal) {
  return 128 + signal;
}

RUNNER_END_NAMESPACE
