/*
 * Resolves how many checks run at once: the explicit option, else a setting that panics when
 * invalid, else the available processors.
 */
#include "engine/run/thread_count.h"

#include "engine/run/processor_count.h"
#include "runner/panic.h"

RUNNER_BEGIN_NAMESPACE

std::size_t thread_count(const RunOptions& options) {
  if (options.test_threads) return *options.test_threads;
  if (options.threads_setting.stop) panic(*options.threads_setting.stop);
  if (options.threads_setting.value) return *options.threads_setting.value;
  return available_processors();
}

RUNNER_END_NAMESPACE
