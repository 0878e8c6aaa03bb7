#include "engine/check_context.h"

#include <utility>

#include "core/process_exit.h"
#include "engine/thread_identity.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE
namespace {

thread_local CheckContextHandle context_slot;

std::atomic<bool> failed_outside_checks{false};
std::atomic<bool> run_status_sealed{false};

}  // namespace

CheckContext::CheckContext(CaptureHandle capture, std::string declared_file,
                           std::uint32_t declared_line, std::uint32_t declared_column,
                           long body_thread)
    : capture_(std::move(capture)),
      declared_file_(std::move(declared_file)),
      declared_line_(declared_line),
      declared_column_(declared_column),
      body_thread_(body_thread) {}

SourceLocation CheckContext::declared_at() const {
  return SourceLocation{declared_file_.c_str(), declared_line_, declared_column_};
}

bool CheckContext::on_body_thread() const {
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
  CheckContextHandle previous = std::move(context_slot);
  context_slot = std::move(context);
  return previous;
}

CheckContextHandle current_check_context() {
  return context_slot;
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
