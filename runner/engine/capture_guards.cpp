// TEMPORARY placeholder until output capture lands.
#include "engine/capture_guards.h"

namespace runner {
void install_capture_guards() {}
void remove_capture_guards() {}
}  // namespace runner
