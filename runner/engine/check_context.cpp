/*
 * Tracks which check each thread works for and whether failures happened outside any check. Each
 * thread keeps an owning handle in a thread_local slot with a plain pointer beside it, and
 * swap_check_context writes both. A CheckContext counts failures and is closed by finish() under
 * its lock. Two process-wide flags decide when a failure outside checks ends the process.
 */
#include "engine/check_context.h"

#include <utility>

#include "core/process_exit.h"
#include "engine/thread_identity.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE
namespace {

// A plain pointer beside the owning handle: a signal handler may read it.
thread_local const CheckContext* context_view = nullptr;

// Clears the pointer before the context can go away with the ending thread.
struct ContextSlot {
  CheckContextHandle handle;
  ~ContextSlot() { context_view = nullptr; }
};
thread_local ContextSlot context_slot;

std::atomic<bool> failed_outside_checks{false};
std::atomic<bool> run_status_sealed{false};

}  // namespace

CheckContext::CheckContext(std::string name, CaptureHandle capture, std::string declared_file,
                           std::uint32_t declared_line, std::uint32_t declared_column,
                           long body_thread)
    : name_(std::move(name)),
      capture_(std::move(capture)),
      declared_file_(std::move(declared_file)),
      declared_line_(declared_line),
      declared_column_(declared_column),
      body_thread_(body_thread) {}

SourceLocation CheckContext::declared_at() const {
  return SourceLocation{declared_file_.c_str(), declared_line_, declared_column_};
}

bool CheckContext::on_body_thread() const {
  // True only on the thread whose id was given at construction, and never on threads that thread
  // started, since their ids differ.
  return current_thread_id() == body_thread_;
}

bool CheckContext::over(const std::unique_lock<std::mutex>& /*held*/) const {
  return over_;
}

void CheckContext::count_failure(const std::unique_lock<std::mutex>& /*held*/) {
  ++failures_;
}

int CheckContext::finish() {
  std::lock_guard<std::mutex> guard(lock_);
  over_ = true;
  return failures_;
}

CheckContextHandle swap_check_context(CheckContextHandle context) {
  // The pointer is cleared before the exchange, which may drop the last reference, so a signal
  // handler never reads a context while it is being destroyed.
  context_view = nullptr;
  CheckContextHandle previous = std::exchange(context_slot.handle, std::move(context));
  context_view = context_slot.handle.get();
  return previous;
}

CheckContextHandle current_check_context() {
  if (context_view == nullptr) return nullptr;
  return context_slot.handle;
}

const CheckContext* check_context_of_this_thread() {
  return context_view;
}

void note_failure_outside_checks() {
  // Each side stores its own flag before it reads the other's, so whichever of this and
  // seal_run_status comes second sees both flags set and ends the process with 101.
  failed_outside_checks.store(true);
  if (run_status_sealed.load()) end_process(101);
}

bool failures_outside_checks() {
  return failed_outside_checks.load();
}

void seal_run_status() {
  run_status_sealed.store(true);
  if (failed_outside_checks.load()) end_process(101);
}

RUNNER_END_NAMESPACE
