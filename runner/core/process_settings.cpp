#include "core/process_settings.h"

#include <atomic>

RUNNER_BEGIN_NAMESPACE
namespace {

// Read from any thread, also inside a panic report: plain atomics, no lock.
std::atomic<bool> settled{false};
std::atomic<BacktraceStyle> backtrace_style{BacktraceStyle::off};
std::atomic<std::size_t> stack_size{kDefaultCheckStackSize};
std::atomic<bool> break_on_failure{false};

}  // namespace

void set_process_settings(const ProcessSettings& settings) {
  if (settled.exchange(true)) return;
  backtrace_style.store(settings.backtrace);
  stack_size.store(settings.check_stack_size);
  break_on_failure.store(settings.break_on_failure);
}

ProcessSettings process_settings() {
  return ProcessSettings{backtrace_style.load(), stack_size.load(), break_on_failure.load()};
}

RUNNER_END_NAMESPACE
