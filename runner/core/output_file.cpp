#include "core/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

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

IoValue<OutputFile> OutputFile::create_replacing(const std::string& path) {
  struct stat status;
  if (::lstat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) return create(path);
  const std::string prefix = path + ".tmp-" + std::to_string(::getpid()) + "-";
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    std::string temporary = prefix + std::to_string(attempt);
    int fd;
    do {
      fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
      OutputFile file(fd);
      file.temporary_path_ = std::move(temporary);
      file.final_path_ = path;
      return file;
    }
    if (errno != EEXIST) break;
  }
  // No room beside it (a directory that cannot be written, say): the old way, and its errors.
  return create(path);
}

IoResult OutputFile::commit() {
  if (temporary_path_.empty()) return {};
  if (::rename(temporary_path_.c_str(), final_path_.c_str()) != 0) return IoError::os(errno);
  temporary_path_.clear();
  return {};
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : fd_(other.fd_),
      temporary_path_(std::move(other.temporary_path_)),
      final_path_(std::move(other.final_path_)) {
  other.fd_ = -1;
  other.temporary_path_.clear();
}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    discard();
    fd_ = other.fd_;
    temporary_path_ = std::move(other.temporary_path_);
    final_path_ = std::move(other.final_path_);
    other.fd_ = -1;
    other.temporary_path_.clear();
  }
  return *this;
}

OutputFile::~OutputFile() { discard(); }

void OutputFile::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  // Never committed: the document is incomplete and must not stay behind.
  if (!temporary_path_.empty()) ::unlink(temporary_path_.c_str());
  temporary_path_.clear();
}

IoResult OutputFile::write(std::string_view bytes) { return write_all(fd_, bytes); }

RUNNER_END_NAMESPACE
