#include "engine/context/check_context.h"

#include <utility>

#include "core/process_exit.h"
#include "engine/capture/handle_slot.h"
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
  return body_of_this_thread == this;
}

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

void note_failure_outside_checks() {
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
