// TEMPORARY placeholder until output capture lands: prints straight to the descriptors.
#include <unistd.h>

#include "core/fd_output.h"
#include "runner/print.h"

namespace runner {
void print(std::string_view text) { (void)write_all(STDOUT_FILENO, text); }
void eprint(std::string_view text) { (void)write_all(STDERR_FILENO, text); }
}  // namespace runner
