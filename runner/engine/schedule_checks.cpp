#include "engine/launch.h"
#include "engine/scheduler.h"

namespace runner {

// Kept apart from the scheduler so that its tests can link without the real check launcher.
IoResult schedule(const RunOptions& options, const std::vector<TestCase>& cases,
                  const EventHandler& handle_event, std::chrono::milliseconds warning_time) {
  return schedule(options, cases, handle_event, Launcher(&launch_check), warning_time);
}

}  // namespace runner
