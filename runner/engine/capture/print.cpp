/*
 * Passes text with descriptor 1 or 2 to write_captured_or, for standard output and standard error.
 */
#include "runner/print.h"

#include <unistd.h>

#include "engine/capture/capture.h"

RUNNER_BEGIN_NAMESPACE

void print(std::string_view text) {
  write_captured_or(STDOUT_FILENO, text);
}
void eprint(std::string_view text) {
  write_captured_or(STDERR_FILENO, text);
}

RUNNER_END_NAMESPACE
