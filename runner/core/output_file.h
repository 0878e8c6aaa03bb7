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

  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  IoResult write(std::string_view bytes);

 private:
  explicit OutputFile(int fd) : fd_(fd) {}
  int fd_ = -1;
};

RUNNER_END_NAMESPACE
