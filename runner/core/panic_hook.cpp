/*
 * Keeps the current panic report handler and the standard one that reset_panic_hook puts back,
 * both guarded by one mutex.
 */
#include "core/panic_hook.h"

#include <mutex>

RUNNER_BEGIN_NAMESPACE
namespace {

std::mutex hook_lock;

PanicHook& standard_hook() {
  static PanicHook hook;
  return hook;
}

// Built on first use, so a call made from a static initialiser finds it already constructed.
PanicHook& current_hook() {
  static PanicHook hook;
  return hook;
}

}  // namespace

void set_standard_panic_hook(PanicHook hook) {
  std::lock_guard<std::mutex> guard(hook_lock);
  standard_hook() = std::move(hook);
  // A handler set before start-up stays in place.
  if (!current_hook()) current_hook() = standard_hook();
}

PanicHook set_panic_hook(PanicHook hook) {
  std::lock_guard<std::mutex> guard(hook_lock);
  PanicHook previous = std::move(current_hook());
  current_hook() = std::move(hook);
  return previous;
}

void reset_panic_hook() {
  std::lock_guard<std::mutex> guard(hook_lock);
  current_hook() = standard_hook();
}

void run_panic_hook(const PanicInfo& info) {
  PanicHook hook;
  {
    std::lock_guard<std::mutex> guard(hook_lock);
    hook = current_hook();
  }
  // The handler runs on a copy, outside the lock, so one that panics again or replaces the handler
  // cannot deadlock on hook_lock.
  if (hook) hook(info);
}

RUNNER_END_NAMESPACE
