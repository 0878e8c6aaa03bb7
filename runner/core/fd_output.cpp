#include "core/fd_output.h"

#include <unistd.h>

#include <cerrno>
#include <mutex>

RUNNER_BEGIN_NAMESPACE

std::recursive_mutex& output_lock(int fd) {
  static std::recursive_mutex stdout_lock;
  static std::recursive_mutex stderr_lock;
  static std::recursive_mutex other_lock;
  if (fd == STDOUT_FILENO) return stdout_lock;
  if (fd == STDERR_FILENO) return stderr_lock;
  return other_lock;
}

IoResult write_all(int fd, std::string_view bytes) {
  std::lock_guard<std::recursive_mutex> guard(output_lock(fd));
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return IoError::os(errno);
    }
    if (n == 0) return IoError::custom("write_zero", "failed to write whole buffer");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

RUNNER_END_NAMESPACE
