// TEMPORARY placeholder until output capture lands.
#include "engine/startup.h"

namespace runner {
void install_process_hooks() {}
}  // namespace runner
