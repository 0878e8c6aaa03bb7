#include "engine/capture/capture_guards.h"

#include <unistd.h>

#include <atomic>
#include <mutex>

#include "core/fd_output.h"
#include "engine/capture/capture.h"
#include "core/panic_hook.h"
#include "engine/capture/stdio_capture.h"

RUNNER_BEGIN_NAMESPACE
namespace {

std::atomic<UncaughtPanicReport> uncaught_panic_report{nullptr};

}  // namespace

void set_uncaught_panic_report(UncaughtPanicReport report) {
  uncaught_panic_report.store(report);
}

void install_capture_guards() {
  PanicHook previous = set_panic_hook(nullptr);
  set_panic_hook([previous = std::move(previous)](const PanicInfo& info) {
    if (!info.can_unwind) {
      // The process ends after this report: keep both streams locked so that no other thread's
      // output lands in between or after. The panic report goes into the check's captured
      // output, which then goes to standard error with the check's name, never raw onto the
      // report on standard output.
      output_lock(STDERR_FILENO).lock();
      output_lock(STDOUT_FILENO).lock();
      if (previous) previous(info);
      if (UncaughtPanicReport report = uncaught_panic_report.load()) {
        // The check's report goes out whole on its own; the run may then write its reports.
        output_lock(STDOUT_FILENO).unlock();
        output_lock(STDERR_FILENO).unlock();
        report();
      } else if (CaptureHandle buffer = swap_capture(nullptr)) {
        (void)write_all(STDERR_FILENO, buffer->contents());
      }
      return;
    }
    if (previous) previous(info);
  });
  install_stdio_capture();
  // The thread start guard needs no installing: new threads always take their parent's buffer.
}

void remove_capture_guards() {
  remove_stdio_capture();
  reset_panic_hook();
}

RUNNER_END_NAMESPACE
