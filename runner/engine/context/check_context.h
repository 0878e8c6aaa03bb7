#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "engine/capture/capture.h"
#include "runner/source_location.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// What one running check shares with every thread it starts: its name (crash and exit reports
// give it), its captured output (absent when capture is off), where it was declared, and the
// failures reported that did not end its body (non-fatal assertions, panics in started
// threads). It exists whether or not output is captured, and it outlives the check for as long
// as a thread the check started holds it.
class CheckContext {
 public:
  CheckContext(std::string name, CaptureHandle capture, std::string declared_file,
               std::uint32_t declared_line, std::uint32_t declared_column,
               std::size_t index = 0);
  CheckContext(const CheckContext&) = delete;
  CheckContext& operator=(const CheckContext&) = delete;

  const std::string& name() const { return name_; }
  // The check's number among the run's selected ones: the same in a supervisor and its worker.
  std::size_t index() const { return index_; }
  const CaptureHandle& capture() const { return capture_; }
  SourceLocation declared_at() const;
  // Whether the calling thread runs the check's body (see BodyThreadMark).
  bool on_body_thread() const;
  // Whether a panic of the body is what the check expects (should_panic); set before it starts.
  bool expects_panic() const { return expects_panic_; }
  void set_expects_panic() { expects_panic_ = true; }

  // Held while a failure report is written, so that the body cannot end half-way through one:
  // a report that began before the end is complete in the output and counted.
  std::unique_lock<std::mutex> hold_open() { return std::unique_lock<std::mutex>(lock_); }
  // Whether the body has ended; call with hold_open() held.
  bool over(const std::unique_lock<std::mutex>& held) const;
  // Counts a failure reported while the body runs; call with hold_open() held.
  void count_failure(const std::unique_lock<std::mutex>& held);

  // The body ended by runner::skip(); an empty reason is no reason. Body thread only.
  void mark_skipped(std::string reason) {
    skipped_ = true;
    skip_reason_ = std::move(reason);
  }
  bool skipped() const { return skipped_; }
  const std::string& skip_reason() const { return skip_reason_; }

  // Called once when the body has ended: from then on reports go to standard error. Returns
  // how many failures were counted while it ran.
  int finish();

 private:
  std::string name_;
  CaptureHandle capture_;
  std::string declared_file_;
  std::uint32_t declared_line_;
  std::uint32_t declared_column_;
  std::size_t index_;
  std::mutex lock_;
  bool over_ = false;
  int failures_ = 0;
  bool expects_panic_ = false;
  bool skipped_ = false;
  std::string skip_reason_;
};

using CheckContextHandle = std::shared_ptr<CheckContext>;

// Marks the calling thread as the one running `context`'s body for as long as it exists. A
// mark in the thread's own storage, which threads it starts do not inherit: no thread-id
// lookup when a check starts. Safe to read from a signal handler.
class BodyThreadMark {
 public:
  explicit BodyThreadMark(const CheckContext& context);
  ~BodyThreadMark();
  BodyThreadMark(const BodyThreadMark&) = delete;
  BodyThreadMark& operator=(const BodyThreadMark&) = delete;

 private:
  const CheckContext* previous_;
};

// Puts `context` into the calling thread's check slot and returns what was there. Threads
// started from a thread with a context inherit it (see the thread start guard). The slot is
// not emptied when the thread ends: a thread that may end holding a context calls
// release_check_context_slot() at its end.
CheckContextHandle swap_check_context(CheckContextHandle context);
void release_check_context_slot();
// A copy of the calling thread's check slot (empty outside checks).
CheckContextHandle current_check_context();

// The calling thread's context without touching a reference count; null outside checks. Safe
// to call from a signal handler. Valid while the thread keeps its slot.
const CheckContext* check_context_of_this_thread();

// In a child process forked by a check: the child works for no check any more, so exit and
// the other guards behave as without the runner there (async-signal-safe).
void forget_check_in_forked_child();

// Makes text that a thread writes for a check that has already ended go to standard error
// under a line naming the check.
void install_late_output_report();

// A failure that belongs to no running check: reported outside any check, or by a thread that
// outlived its check. It fails the run: the run's status becomes 101.
void note_failure_outside_checks();
bool failures_outside_checks();
// Called when the run's status has been decided as success: a failure outside checks after
// that point ends the process at once with status 101, so that it never passes unnoticed.
void seal_run_status();

RUNNER_END_NAMESPACE
