// TEMPORARY placeholder until the listing lands.
#include "cli/listing.h"

namespace runner {
IoResult list_cases(const RunOptions&, const std::vector<TestCase>&) {
  return IoError::custom("unsupported", "listing is not built yet");
}
}  // namespace runner
