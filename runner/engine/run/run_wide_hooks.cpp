/*
 * Runs the process-wide before-all and after-all hooks outside any check. Each hook goes through
 * run_hook, which swaps in a capture buffer and a check context for the hook body, as a check body
 * gets them, and restores the outer ones afterwards. Before-all hooks stop at the first failure,
 * while after-all hooks all run and each failure is noted as a failure outside checks.
 */
#include "engine/run/run_wide_hooks.h"

#include <cxxabi.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "core/fd_output.h"
#include "core/panic.h"
#include "core/run_hooks.h"
#include "engine/capture/capture.h"
#include "engine/context/check_context.h"

RUNNER_BEGIN_NAMESPACE
namespace {

// Runs one hook as a check body is run: its output captured, its failures (fatal or not)
// counted. True when it passed; otherwise its output and report are on standard error.
bool run_hook(const RunHook& hook, const char* kind, bool capture) {
  auto buffer = capture ? std::make_shared<CaptureBuffer>() : nullptr;
  std::string label = std::string(kind) + " '" + hook.name + "'";
  auto context = std::make_shared<CheckContext>(label, buffer, hook.file,
                                                static_cast<std::uint32_t>(hook.line), 1);
  CaptureHandle outer_capture = swap_capture(buffer);
  bool failed = false;
  {
    BodyThreadMark body_thread(*context);
    CheckContextHandle outer_context = swap_check_context(context);
    try {
      hook.body();
    } catch (abi::__forced_unwind&) {
      // Thread cancellation unwinds with this exception, so it is rethrown rather than counted as
      // a hook failure.
      throw;
    } catch (...) {
      (void)detail::take_escaped_panic(context->declared_at());
      failed = true;
    }
    // The hook fails if it threw or if the context recorded any failure; finish still runs after
    // an exception.
    failed = context->finish() > 0 || failed;
    swap_check_context(std::move(outer_context));
  }
  swap_capture(std::move(outer_capture));
  if (!failed) return true;
  std::string report;
  // Only captured output is replayed here, since uncaptured output has already been written as the
  // hook ran.
  if (buffer) report = "---- " + label + " stdout ----\n" + buffer->take_contents() + "\n";
  report += "error: " + label + " failed";
  (void)write_all(STDERR_FILENO, report);
  return false;
}

}  // namespace

bool run_before_all_hooks(bool capture) {
  for (const RunHook& hook : run_hooks(detail::RunHookKind::before_all)) {
    if (!run_hook(hook, "before-all", capture)) {
      (void)write_all(STDERR_FILENO, "; no check was run\n");
      return false;
    }
  }
  return true;
}

bool run_after_all_hooks(bool capture) {
  bool passed = true;
  for (const RunHook& hook : run_hooks(detail::RunHookKind::after_all)) {
    if (!run_hook(hook, "after-all", capture)) {
      (void)write_all(STDERR_FILENO, "\n");
      note_failure_outside_checks();
      passed = false;
    }
  }
  return passed;
}

RUNNER_END_NAMESPACE
