#pragma once

#include <memory>

#include "report/terminal.h"

namespace runner {

// Opens the description of TERM from the terminfo database; nullptr when that is not possible.
std::unique_ptr<Terminal> open_colour_terminal();

}  // namespace runner
