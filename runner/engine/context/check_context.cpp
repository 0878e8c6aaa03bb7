/*
 * Keeps, for each thread, the check it works for and the check whose body it runs, and writes late
 * output of started threads to stderr under a header. The owning handle sits in a HandleSlot with
 * a plain pointer beside it for signal handlers. BodyThreadMark marks the body's thread
 * separately, so threads a check starts share its context but not its body. Two process-wide flags
 * decide when a failure outside checks ends the process.
 */
#include "engine/context/check_context.h"

#include <unistd.h>

#include <mutex>
#include <string>
#include <utility>

#include "core/fd_output.h"
#include "core/process_exit.h"
#include "engine/capture/handle_slot.h"
#include "engine/context/thread_identity.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE
namespace {

// A plain pointer beside the owning handle: a signal handler may read it.
thread_local const CheckContext* context_view = nullptr;

thread_local HandleSlot<CheckContext> context_slot;

// The check whose body the calling thread runs.
thread_local const CheckContext* body_of_this_thread = nullptr;

std::atomic<bool> failed_outside_checks{false};
std::atomic<bool> run_status_sealed{false};

}  // namespace

CheckContext::CheckContext(std::string name, CaptureHandle capture, std::string declared_file,
                           std::uint32_t declared_line, std::uint32_t declared_column,
                           std::size_t index)
    : name_(std::move(name)),
      capture_(std::move(capture)),
      declared_file_(std::move(declared_file)),
      declared_line_(declared_line),
      declared_column_(declared_column),
      index_(index) {}

SourceLocation CheckContext::declared_at() const {
  return SourceLocation{declared_file_.c_str(), declared_line_, declared_column_};
}

bool CheckContext::on_body_thread() const {
  // Compares against the thread's body mark rather than a thread id. A thread the body started
  // inherits the context but has no mark, so it gets false.
  return body_of_this_thread == this;
}

// Saves the mark it replaces and puts it back on destruction, so marks nest and are undone in
// reverse order.
BodyThreadMark::BodyThreadMark(const CheckContext& context) : previous_(body_of_this_thread) {
  body_of_this_thread = &context;
}

BodyThreadMark::~BodyThreadMark() {
  body_of_this_thread = previous_;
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
  context_view = nullptr;
  CheckContextHandle previous = context_slot.exchange(std::move(context));
  context_view = context_slot.get();
  return previous;
}

void release_check_context_slot() {
  // The plain pointer goes first: a signal handler must never see a context being destroyed.
  context_view = nullptr;
  context_slot.release();
}

CheckContextHandle current_check_context() {
  if (context_view == nullptr) return nullptr;
  return context_slot.copy();
}

const CheckContext* check_context_of_this_thread() {
  return context_view;
}

void forget_check_in_forked_child() {
  // A forked child keeps the calling thread's thread-locals from the parent, so all three are
  // cleared here; the slot is emptied with forget() rather than release().
  context_view = nullptr;
  context_slot.forget();
  body_of_this_thread = nullptr;
}

namespace {

// The thread whose late output stderr showed last, so that a run of its writes gets one line.
long last_late_writer = 0;  // guarded by the lock of standard error

void write_late_output(std::string_view text) {
  std::lock_guard<std::recursive_mutex> guard(output_lock(STDERR_FILENO));
  const long writer = current_thread_id();
  // A header goes out only when the writer changes. If thread A writes twice, it gets one header;
  // B's next write gets its own header, and A writing again gets a new one. The header names the
  // check when the writer still has a context.
  if (writer != last_late_writer) {
    last_late_writer = writer;
    const CheckContext* check = check_context_of_this_thread();
    std::string line = check != nullptr
                           ? "---- late output of test '" + check->name() + "' (a thread it started) ----\n"
                           : std::string("---- late output of a thread a test started ----\n");
    (void)write_all(STDERR_FILENO, line);
  }
  (void)write_all(STDERR_FILENO, text);
}

}  // namespace

void install_late_output_report() {
  set_late_output_writer(write_late_output);
}

void note_failure_outside_checks() {
  // Stores its flag before reading the other, as seal_run_status does in the opposite roles, so
  // whichever of the two comes second ends the process with 101.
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
