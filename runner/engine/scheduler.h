#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "core/io_error.h"
#include "core/run_event.h"
#include "core/run_options.h"
#include "engine/completion_channel.h"
#include "engine/launch.h"
#include "runner/test_case.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

using EventHandler = std::function<IoResult(RunEvent)>;

// Starts one check and sends its record on the channel; launch_check in the product.
using Launcher = std::function<std::unique_ptr<CheckThread>(
    const RunOptions& options, bool force_ignore, std::size_t id, const TestCase& test_case,
    bool run_in_child_process, std::shared_ptr<CompletionChannel> channel)>;

// A check still running this long after its start gets one time-out warning.
inline constexpr std::chrono::milliseconds kWarningTime{60'000};

// Selects, orders and runs the cases, reporting every step to `handle_event` and starting
// checks through `launch`. Returns the first error the handler returned. `warning_time` is a
// parameter so tests need not wait a minute.
IoResult schedule(const RunOptions& options, const std::vector<TestCase>& cases,
                  const EventHandler& handle_event, const Launcher& launch,
                  std::chrono::milliseconds warning_time);

RUNNER_END_NAMESPACE
