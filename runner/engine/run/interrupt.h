#pragma once

#include <string>

#include "engine/fatal/check_end.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// SIGINT and SIGTERM during a run. The first one is only recorded, and whoever waits is woken, so
// that the main thread can report the checks still running and finish every report; a second
// one ends the process at once, as that signal would by default. The handler itself does nothing
// else: all writing stays on the main thread.
void install_interrupt_handler();

// Puts back the handlers that were there before install_interrupt_handler and forgets the
// recorded signal, so that a later run starts afresh.
void remove_interrupt_handler();

// In a child process forked by a check: SIGINT and SIGTERM act as they did before the run
// (async-signal-safe).
void forget_interrupt_handler_in_forked_child();

// Records `signal` as if the handler had received it first (nothing when a signal is recorded
// already), for a process that takes its interruptions from elsewhere than its own signals.
// Safe in a signal handler; wakes whoever waits.
void record_interrupt(int signal);

// The first signal recorded since the handler was installed, or 0.
int interrupt_signal();

// Records that `check` crashed the process with `signal` and wakes whoever waits, like an
// interruption, so that the main thread can report what it knows before the process dies.
// False when a crash was recorded already. Safe in a signal handler.
bool record_crash(int signal, const void* check);
// Records that `check` ends the process through exit or quick_exit (`end`; on a thread it
// started when `started_thread`), like a crash: crash_signal() is then kCheckExited.
bool record_check_exit(AbruptEnd end, bool started_thread, const void* check);
inline constexpr int kCheckExited = -1;
// The signal of the recorded crash (kCheckExited for an exit), or 0; and the check whose thread
// crashed or exited.
int crash_signal();
const void* crashed_check();
// "process crashed: signal 8 (SIGFPE)", or for kCheckExited "process exited: the test called
// exit(3)"
std::string crash_message(int signal);
// What the other checks running at that moment are failed with.
std::string crash_interruption_message();

// While it exists (one at a time), `wake(context)` is called once the first signal is recorded
// (right away, on the constructing thread, when it already was). It is called inside the signal
// handler, so it must be async-signal-safe (post a semaphore, write to a pipe), and it may be
// called more than once. Waking from the handler itself keeps the process free of a thread
// that would only wait for signals.
class InterruptWake {
 public:
  using Wake = void (*)(void* context) noexcept;
  InterruptWake(Wake wake, void* context);
  // Waits for a handler that is calling `wake` at that moment, so `context` may go next.
  ~InterruptWake();
  InterruptWake(const InterruptWake&) = delete;
  InterruptWake& operator=(const InterruptWake&) = delete;

  void call() const noexcept { wake_(context_); }

 private:
  Wake wake_;
  void* context_;
};

// The failure message of a check that was still running: "interrupted by signal 15 (SIGTERM)",
// or "interrupted" when no signal was recorded.
std::string interrupted_message(int signal);

// The exit status of an interrupted run: 128 plus the signal's number, as a shell shows it.
int interrupted_exit_status(int signal);

RUNNER_END_NAMESPACE
