#pragma once

#include <memory>
#include <string>
#include <utility>

#include "engine/check/completion_channel.h"
#include "engine/check/launch.h"
#include "engine/run/startup.h"
#include "runner/test_case.h"

namespace runner::testing_support {

// A check made at run time with the given body and attributes.
inline TestCase dynamic_case(std::string name, DynamicCheck body, CaseDescriptor attributes = {}) {
  return make_dynamic_case(std::move(name), TestBody::dynamic_check(std::move(body)), attributes);
}

struct CheckRun {
  FinishedTest record;
  bool thread_started = false;
  bool thread_panicked = false;
};

// Launches one check the way the scheduler does and waits for its record and its thread.
inline CheckRun run_check(const TestCase& test_case, const RunOptions& options = {},
                          bool force_ignore = false) {
  install_process_hooks();
  auto channel = std::make_shared<CompletionChannel>();
  std::unique_ptr<CheckThread> thread =
      launch_check({.options = options,
                    .id = 7,
                    .test_case = test_case,
                    .force_ignore = force_ignore,
                    .channel = channel});
  CheckRun run{channel->receive()};
  run.thread_started = thread != nullptr;
  if (thread) run.thread_panicked = thread->join();
  return run;
}

}  // namespace runner::testing_support
