/*
 * Gathers writes while held and sends them in one write on release or when the cap would be
 * passed; unheld writes go straight through.
 */
#include "engine/supervise/held_stdout.h"

#include "core/fd_output.h"

RUNNER_BEGIN_NAMESPACE

IoResult HeldStdout::write(std::string_view bytes) {
  if (!held_) return write_all(fd_, bytes);
  if (pending_.size() + bytes.size() > kMaxPending) {
    RUNNER_TRY(write_pending());
    // Pending bytes go first, keeping order; a write larger than the cap is never copied.
    if (bytes.size() > kMaxPending) return write_all(fd_, bytes);
  }
  pending_.append(bytes);
  return {};
}

IoResult HeldStdout::release() {
  held_ = false;
  return write_pending();
}

IoResult HeldStdout::write_pending() {
  if (pending_.empty()) return {};
  IoResult written = write_all(fd_, pending_);
  pending_.clear();
  return written;
}

RUNNER_END_NAMESPACE
