#pragma once

#include <chrono>
#include <functional>
#include <vector>

#include "core/io_error.h"
#include "core/run_event.h"
#include "core/run_options.h"
#include "runner/test_case.h"

namespace runner {

using EventHandler = std::function<IoResult(RunEvent)>;

// A check still running this long after its start gets one time-out warning.
inline constexpr std::chrono::milliseconds kWarningTime{60'000};

// Selects, orders and runs the cases, reporting every step to `handle_event`. Returns the first
// error the handler returned. `warning_time` is a parameter so tests need not wait a minute.
IoResult schedule(const RunOptions& options, const std::vector<TestCase>& cases,
                  const EventHandler& handle_event,
                  std::chrono::milliseconds warning_time = kWarningTime);

// How many checks may run at once: the option, else TEST_THREADS (panics when invalid), else
// the processors available to the process.
std::size_t thread_count(const RunOptions& options);

}  // namespace runner
