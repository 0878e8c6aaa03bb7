#include "engine/capture/capture_guards.h"

#include <unistd.h>

#include <mutex>

#include "core/fd_output.h"
#include "engine/capture/capture.h"
#include "core/panic_hook.h"
#include "engine/capture/stdio_capture.h"

RUNNER_BEGIN_NAMESPACE

void install_capture_guards() {
  PanicHook previous = set_panic_hook(nullptr);
  set_panic_hook([previous = std::move(previous)](const PanicInfo& info) {
    if (!info.can_unwind) {
      // The process ends after this report: show what the check captured so far, and keep both
      // streams locked so that no other thread's output lands in between or after.
      output_lock(STDERR_FILENO).lock();
      output_lock(STDOUT_FILENO).lock();
      if (CaptureHandle buffer = swap_capture(nullptr)) {
        (void)write_all(STDOUT_FILENO, buffer->contents());
      }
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
