#pragma once

namespace runner {

// Process-wide preparation done once at start-up: the capturing std::cout/std::cerr/std::clog
// buffers and the stack-overflow report for every thread.
void install_process_hooks();

}  // namespace runner
