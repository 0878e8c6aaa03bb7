// TEMPORARY placeholder until the run driver lands.
#include "engine/run_console.h"

namespace runner {
IoValue<bool> run_console(const RunOptions&, const std::vector<TestCase>&) {
  return IoError::custom("unsupported", "running is not built yet");
}
}  // namespace runner
