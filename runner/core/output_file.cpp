/*
 * Writes a report file and keeps track of it by device and inode: create opens the named path
 * itself, while create_replacing writes to a temporary beside it that commit renames into place
 * and discard deletes if never committed. Each write first checks with fstat that fd_ still refers
 * to the same file and otherwise reopens open_path_, accepting only that same file. Regular files
 * are written at the offset counted in written_; other files go through write_all.
 */
#include "core/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "core/absolute_path.h"
#include "core/fd_output.h"
#include "core/open_without_blocking.h"

RUNNER_BEGIN_NAMESPACE

IoValue<OutputFile> OutputFile::create(const std::string& path, std::string setting) {
  OutputFile file;
  file.setting_ = std::move(setting);
  IoValue<std::string> absolute = absolute_path(path);
  // No absolute form exists, so the error names the path as given.
  if (!absolute.ok()) return absolute.error().on_file(file.setting_, path);
  file.final_path_ = absolute.value();
  IoValue<int> fd = open_without_blocking(file.final_path_, O_CREAT | O_TRUNC);
  if (!fd.ok()) return file.named(fd.error());
  RUNNER_TRY(file.adopt(fd.value(), file.final_path_));
  return file;
}

IoValue<OutputFile> OutputFile::create_replacing(const std::string& path, std::string setting) {
  IoValue<std::string> absolute = absolute_path(path);
  if (!absolute.ok()) return absolute.error().on_file(setting, path);
  const std::string& target = absolute.value();
  struct stat status;
  // A path that exists and is not a regular file, a FIFO or a symbolic link say, since lstat does
  // not follow links, is written in place rather than replaced by a rename.
  if (::lstat(target.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
    return create(target, std::move(setting));
  }
  // Names carry the process id and an attempt number, like "/out/r.xml.tmp-4242-0"; with O_EXCL an
  // existing name fails with EEXIST and the next number is tried.
  const std::string prefix = target + ".tmp-" + std::to_string(::getpid()) + "-";
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    std::string temporary = prefix + std::to_string(attempt);
    IoValue<int> fd = open_without_blocking(temporary, O_CREAT | O_EXCL);
    if (fd.ok()) {
      OutputFile file;
      file.setting_ = std::move(setting);
      file.final_path_ = target;
      file.temporary_ = true;
      RUNNER_TRY(file.adopt(fd.value(), std::move(temporary)));
      return file;
    }
    // Only a name clash tries the next number; any other error falls back to create.
    if (fd.error().code() != EEXIST) break;
  }
  // No room beside it (a directory that cannot be written, say): the old way, and its errors.
  return create(target, std::move(setting));
}

IoResult OutputFile::adopt(int fd, std::string open_path) {
  fd_ = fd;
  open_path_ = std::move(open_path);
  struct stat status;
  if (::fstat(fd_, &status) != 0) {
    // The error is built before close, while errno still holds what fstat set.
    const IoError error = named(IoError::os(errno));
    ::close(std::exchange(fd_, -1));
    return error;
  }
  device_ = status.st_dev;
  inode_ = status.st_ino;
  regular_ = S_ISREG(status.st_mode);
  return {};
}

bool OutputFile::still_ours() const {
  struct stat status;
  return fd_ >= 0 && ::fstat(fd_, &status) == 0 && status.st_dev == device_ &&
         status.st_ino == inode_;
}

IoResult OutputFile::reopen() {
  // The old number belongs to someone else now (or to nobody): never closed from here.
  fd_ = -1;
  // No O_CREAT or O_TRUNC: a missing file fails, and an existing one keeps what was written.
  IoValue<int> fd = open_without_blocking(open_path_, 0);
  if (!fd.ok()) return named(fd.error());
  struct stat status;
  if (::fstat(fd.value(), &status) != 0 || status.st_dev != device_ ||
      status.st_ino != inode_) {
    ::close(fd.value());
    return named(IoError::custom("other", "the file was replaced during the run"));
  }
  fd_ = fd.value();
  return {};
}

IoError OutputFile::named(const IoError& error) const {
  return error.on_file(setting_, final_path_);
}

IoResult OutputFile::commit() {
  if (!temporary_) return {};
  // rename replaces the target in one step, so the final path holds either the old file or the
  // complete new one.
  if (::rename(open_path_.c_str(), final_path_.c_str()) != 0) return named(IoError::os(errno));
  temporary_ = false;
  open_path_ = final_path_;
  return {};
}

OutputFile::OutputFile(OutputFile&& other) noexcept { *this = std::move(other); }

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    discard();
    // The moved-from object keeps no descriptor and no temporary, so its destructor closes and
    // removes nothing.
    fd_ = std::exchange(other.fd_, -1);
    device_ = other.device_;
    inode_ = other.inode_;
    regular_ = other.regular_;
    written_ = other.written_;
    open_path_ = std::move(other.open_path_);
    final_path_ = std::move(other.final_path_);
    setting_ = std::move(other.setting_);
    temporary_ = std::exchange(other.temporary_, false);
  }
  return *this;
}

OutputFile::~OutputFile() { discard(); }

void OutputFile::discard() {
  // A descriptor number that now refers to another file is left open.
  if (still_ours()) ::close(fd_);
  fd_ = -1;
  // Never committed: the document is incomplete and must not stay behind.
  if (temporary_) ::unlink(open_path_.c_str());
  temporary_ = false;
}

IoResult OutputFile::write(std::string_view bytes) {
  if (!still_ours()) RUNNER_TRY(reopen());
  if (!regular_) {
    IoResult written = write_all(fd_, bytes);
    if (!written.ok()) return named(written.error());
    return {};
  }
  // At the file's own offset, whatever another descriptor of the same file did to the position.
  while (!bytes.empty()) {
    const ssize_t n = ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(written_));
    if (n < 0) {
      if (errno == EINTR) continue;
      return named(IoError::os(errno));
    }
    if (n == 0) return named(IoError::custom("write_zero", "failed to write whole buffer"));
    bytes.remove_prefix(static_cast<std::size_t>(n));
    // written_ grows only by bytes actually written, so a partial write continues at the right
    // offset.
    written_ += static_cast<std::uint64_t>(n);
  }
  return {};
}

RUNNER_END_NAMESPACE
