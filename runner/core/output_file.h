#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "core/io_error.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// A report file created for writing (log files, the XML report): truncated, permission bits 0666
// before the umask. `setting` is the option or setting that named the file ("--logfile"); every
// error names it with the path. The path is made absolute when the file is created, and the file
// is opened without blocking (a FIFO nobody reads is an error at once).
//
// Checks run in this process and may close descriptors they did not open (daemon code closes
// 3..1024) and open their own files under the same numbers. Before every write the descriptor is
// checked to be the file that was opened (same device and inode); when it is not, it is left to
// whoever owns it now and the file is opened again by its absolute path.
class OutputFile {
 public:
  static IoValue<OutputFile> create(const std::string& path, std::string setting);

  // A file that takes the place of `path` only when committed: written under a temporary name in
  // the same directory and renamed into place, so that a run that ends early leaves whatever was
  // at `path` untouched. When `path` exists and is not a regular file (a device, a pipe, a
  // symbolic link), or no temporary file can be made beside it, it is written in place as by
  // create().
  static IoValue<OutputFile> create_replacing(const std::string& path, std::string setting);

  // Renames the temporary file into place; nothing to do for a file written in place.
  IoResult commit();

  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  IoResult write(std::string_view bytes);

 private:
  OutputFile() = default;
  // Takes `fd`, open on `open_path`, and notes which file it is.
  IoResult adopt(int fd, std::string open_path);
  // True when the descriptor still refers to the file that was opened.
  bool still_ours() const;
  IoResult reopen();
  IoError named(const IoError& error) const;
  void discard();

  int fd_ = -1;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  bool regular_ = false;
  std::uint64_t written_ = 0;  // next offset, for regular files
  std::string open_path_;      // absolute path of the open file (the temporary one until commit)
  std::string final_path_;     // absolute path the file is known by
  std::string setting_;
  bool temporary_ = false;  // open_path_ is a temporary file still to be renamed
};

RUNNER_END_NAMESPACE
