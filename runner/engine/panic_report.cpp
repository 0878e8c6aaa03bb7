/*
 * Keeps the process's one replaceable panic handler behind a mutex. Also provides a minimal
 * default report written to standard error.
 */
#include "engine/panic_report.h"

#include <unistd.h>

#include <mutex>
#include <string>

#include "core/fd_output.h"

namespace runner {
namespace {

std::mutex hook_lock;

PanicHook& current_hook() {
  // A function-local static, so the handler is set on first use whatever the order of static
  // initialization.
  static PanicHook hook = default_panic_hook;
  return hook;
}

}  // namespace

void default_panic_hook(const PanicInfo& info) {
  // Minimal report; capture, thread names and backtraces are added by the execution engine.
  std::string text = "\nthread '<unnamed>' panicked at ";
  text += info.location.file;
  text += ":" + std::to_string(info.location.line) + ":" + std::to_string(info.location.column);
  text += ":\n";
  text += info.payload.is_text() ? info.payload.message() : std::string("<non-text payload>");
  text += "\n";
  (void)write_all(STDERR_FILENO, text);
}

PanicHook set_panic_hook(PanicHook hook) {
  std::lock_guard<std::mutex> guard(hook_lock);
  // The swap happens entirely under the lock, so a concurrent run_panic_hook sees either the old
  // handler or the new one.
  PanicHook previous = std::move(current_hook());
  current_hook() = std::move(hook);
  return previous;
}

void reset_panic_hook() { set_panic_hook(default_panic_hook); }

void run_panic_hook(const PanicInfo& info) {
  PanicHook hook;
  {
    std::lock_guard<std::mutex> guard(hook_lock);
    hook = current_hook();
  }
  // The handler is copied under the lock and called after it is released. A handler that panics or
  // calls set_panic_hook therefore does not deadlock on hook_lock.
  hook(info);
}

}  // namespace runner
