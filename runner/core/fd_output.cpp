/*
 * Writes byte ranges to file descriptors in full: write_fully loops over partial and interrupted
 * writes, write_raw calls it bare, and write_all holds the descriptor's recursive lock around it
 * and turns its code into an IoResult.
 */
#include "core/fd_output.h"

#include <unistd.h>

#include <cerrno>
#include <mutex>

RUNNER_BEGIN_NAMESPACE

std::recursive_mutex& output_lock(int fd) {
  static std::recursive_mutex stdout_lock;
  static std::recursive_mutex stderr_lock;
  static std::recursive_mutex other_lock;
  // Every descriptor other than 1 and 2 shares other_lock.
  if (fd == STDOUT_FILENO) return stdout_lock;
  if (fd == STDERR_FILENO) return stderr_lock;
  return other_lock;
}

namespace {

// Writes until done, retrying interrupted writes; 0 or the errno of the failure.
int write_fully(int fd, std::string_view& bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A zero-byte write would loop for ever; -1 differs from any errno, which is positive.
    if (n == 0) return -1;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

}  // namespace

void write_raw(int fd, std::string_view bytes) {
  (void)write_fully(fd, bytes);
}

IoResult write_all(int fd, std::string_view bytes) {
  std::lock_guard<std::recursive_mutex> guard(output_lock(fd));
  int error = write_fully(fd, bytes);
  if (error > 0) return IoError::os(error);
  if (error < 0) return IoError::custom("write_zero", "failed to write whole buffer");
  return {};
}

RUNNER_END_NAMESPACE
