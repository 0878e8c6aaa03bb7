/*
 * Ends the process either by _exit after flushing C++ and C stdio output, or by abort after
 * setting a flag that records it.
 */
#include "core/process_exit.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>

RUNNER_BEGIN_NAMESPACE
namespace {

std::atomic<bool> report_written{false};
// Lock-free, so reading or setting it inside a signal handler never waits on a lock.
static_assert(std::atomic<bool>::is_always_lock_free);

}  // namespace

void end_process(int status) {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  _exit(status);
}

void abort_after_report() {
  report_written.store(true);
  std::abort();
}

bool last_report_written() {
  return report_written.load();
}

RUNNER_END_NAMESPACE
