#pragma once

namespace runner {

// Flushes standard output and ends the process at once, without running static destructors:
// check threads may still be running (after fail-fast or an output error).
[[noreturn]] void end_process(int status);

}  // namespace runner
