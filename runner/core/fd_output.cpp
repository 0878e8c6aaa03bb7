#include "core/fd_output.h"

#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace runner {
namespace {

std::mutex& lock_for(int fd) {
  static std::mutex stdout_lock;
  static std::mutex stderr_lock;
  static std::mutex other_lock;
  if (fd == STDOUT_FILENO) return stdout_lock;
  if (fd == STDERR_FILENO) return stderr_lock;
  return other_lock;
}

}  // namespace

IoResult write_all(int fd, std::string_view bytes) {
  std::lock_guard<std::mutex> guard(lock_for(fd));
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

}  // namespace runner
