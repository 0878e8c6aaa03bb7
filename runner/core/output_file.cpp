#include "core/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "core/fd_output.h"

RUNNER_BEGIN_NAMESPACE

IoValue<OutputFile> OutputFile::create(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return IoError::os(errno);
  return OutputFile(fd);
}

OutputFile::OutputFile(OutputFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
}

IoResult OutputFile::write(std::string_view bytes) { return write_all(fd_, bytes); }

RUNNER_END_NAMESPACE
