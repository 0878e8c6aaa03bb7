// TEMPORARY placeholder until terminfo support lands.
#include "report/terminfo/colour_terminal.h"

namespace runner {
std::unique_ptr<Terminal> open_colour_terminal() { return nullptr; }
}  // namespace runner
