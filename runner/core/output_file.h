#pragma once

#include <string>
#include <string_view>

#include "core/io_error.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// A file created for writing (log files): truncated, permission bits 0666 before the umask.
class OutputFile {
 public:
  static IoValue<OutputFile> create(const std::string& path);

  // A file that takes the place of `path` only when committed: written under a temporary name in
  // the same directory and renamed into place, so that a run that ends early leaves whatever was
  // at `path` untouched. When `path` exists and is not a regular file (a device, a pipe, a
  // symbolic link), or no temporary file can be made beside it, it is written in place as by
  // create().
  static IoValue<OutputFile> create_replacing(const std::string& path);

  // Renames the temporary file into place; nothing to do for a file written in place.
  IoResult commit();

  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  IoResult write(std::string_view bytes);

 private:
  explicit OutputFile(int fd) : fd_(fd) {}
  void discard();
  int fd_ = -1;
  std::string temporary_path_;  // empty when written in place or once committed
  std::string final_path_;
};

RUNNER_END_NAMESPACE
