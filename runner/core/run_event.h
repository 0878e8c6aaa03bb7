#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <variant>

#include "core/outcome.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

struct FilteredEvent {
  std::size_t count = 0;
  std::optional<std::uint64_t> shuffle_seed;
};
struct StartedEvent {
  CaseDescriptor descriptor;
  std::size_t id = 0;  // the check's number among the selected
};
struct FinishedEvent {
  FinishedTest record;
};
struct TimedOutEvent {
  CaseDescriptor descriptor;
  std::size_t id = 0;
};
struct FilteredOutEvent {
  std::size_t count = 0;
};
// Something that fails the run outside any check's report (already told on standard error).
struct RunFaultEvent {};

// What the scheduler reports to the run driver.
using RunEvent = std::variant<FilteredEvent, StartedEvent, FinishedEvent, TimedOutEvent,
                              FilteredOutEvent, RunFaultEvent>;

RUNNER_END_NAMESPACE
