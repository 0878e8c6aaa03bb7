#include "engine/interrupt.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>

RUNNER_BEGIN_NAMESPACE
namespace {

constexpr int kInterruptSignals[] = {SIGINT, SIGTERM};

// The only state the handler touches: both are lock-free atomics.
std::atomic<int> recorded_signal{0};
std::atomic<int> wake_fd{-1};  // writing end of the pipe the helper thread reads

// Main thread only.
struct Installed {
  bool active[2] = {false, false};
  struct sigaction previous[2];
};
Installed installed;
bool installed_now = false;

// The wake of the innermost InterruptWake, called by the helper thread.
std::mutex wake_lock;
std::function<void()>* current_wake = nullptr;

// True when `sig` is the first signal recorded.
bool record_first(int sig) {
  int none = 0;
  if (!recorded_signal.compare_exchange_strong(none, sig)) return false;
  const int fd = wake_fd.load();
  const char byte = 1;
  if (fd >= 0) (void)!write(fd, &byte, 1);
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

void watch_for_signals(int fd) {
  char byte;
  while (true) {
    const ssize_t n = read(fd, &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    std::lock_guard<std::mutex> guard(wake_lock);
    if (current_wake != nullptr) (*current_wake)();
  }
}

// One pipe and one helper thread for the whole process, made on first use and never closed, so
// that no handler can ever write to a descriptor that was closed or reused under it. A child made
// by fork() has the pipe but not the thread, so it makes its own.
pid_t helper_process = 0;

bool start_helper_thread() {
  if (wake_fd.load() >= 0 && helper_process == getpid()) return true;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  // The helper thread takes no signal, so it never runs the handler itself.
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  bool started = true;
  try {
    std::thread(watch_for_signals, fds[0]).detach();
  } catch (...) {
    started = false;
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (!started) {
    close(fds[0]);
    close(fds[1]);
    return false;
  }
  wake_fd.store(fds[1]);
  helper_process = getpid();
  return true;
}

}  // namespace

void install_interrupt_handler() {
  if (installed_now) return;
  // Without a way to wake the run, the default actions stay: killed, but never stuck.
  if (!start_helper_thread()) return;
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

void record_interrupt(int sig) {
  const int saved_errno = errno;
  (void)record_first(sig);
  errno = saved_errno;
}

int interrupt_signal() {
  return recorded_signal.load();
}

InterruptWake::InterruptWake(std::function<void()> wake) {
  std::lock_guard<std::mutex> guard(wake_lock);
  current_wake = new std::function<void()>(std::move(wake));
  if (recorded_signal.load() != 0) (*current_wake)();
}

InterruptWake::~InterruptWake() {
  std::lock_guard<std::mutex> guard(wake_lock);
  delete current_wake;
  current_wake = nullptr;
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
