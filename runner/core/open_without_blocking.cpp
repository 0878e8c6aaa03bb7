/*
 * Opens for writing with O_NONBLOCK so a FIFO without a reader fails at once with ENXIO, then
 * clears O_NONBLOCK on the descriptor it got.
 */
#include "core/open_without_blocking.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

RUNNER_BEGIN_NAMESPACE

IoValue<int> open_without_blocking(const std::string& path, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_WRONLY | O_CLOEXEC | O_NONBLOCK, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int error = errno;
    struct stat status;
    // ENXIO counts as the missing reader only when stat shows a FIFO; otherwise the OS error
    // stands.
    if (error == ENXIO && ::stat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode)) {
      return IoError::custom("no_reader", "a FIFO with no reader");
    }
    return IoError::os(error);
  }
  const int status_flags = ::fcntl(fd, F_GETFL);
  if (status_flags < 0 || ::fcntl(fd, F_SETFL, status_flags & ~O_NONBLOCK) < 0) {
    const int error = errno;
    ::close(fd);
    return IoError::os(error);
  }
  return fd;
}

RUNNER_END_NAMESPACE
