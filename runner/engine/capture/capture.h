#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// The captured output of one check: bytes behind a lock, shared by the check's thread and the
// threads it starts. A C++ mutex is never poisoned, so a panic while it was held leaves the
// bytes usable as they are.
class CaptureBuffer {
 public:
  void append(std::string_view bytes) {
    std::lock_guard<std::mutex> guard(lock_);
    bytes_.append(bytes);
  }

  std::string contents() const {
    std::lock_guard<std::mutex> guard(lock_);
    return bytes_;
  }

  // Moves the bytes out, for the check's record once the check is over: a thread the check
  // left running may still append, but what it appends later was never part of the record.
  std::string take_contents() {
    std::lock_guard<std::mutex> guard(lock_);
    return std::exchange(bytes_, std::string());
  }

  // For the report written just before the process ends, possibly inside a signal handler:
  // takes the lock when it comes free within about a second and never gives it back (nothing
  // may change the bytes while they are written out). Null when the lock stays held.
  const std::string* hold_for_last_report();

  // For a writer that must keep the buffer to itself over several appends (a panic report).
  std::unique_lock<std::mutex> lock() { return std::unique_lock<std::mutex>(lock_); }
  void append_locked(const std::unique_lock<std::mutex>& /*held*/, std::string_view bytes) {
    bytes_.append(bytes);
  }

 private:
  mutable std::mutex lock_;
  std::string bytes_;
};

using CaptureHandle = std::shared_ptr<CaptureBuffer>;

// Puts `buffer` into the calling thread's capture slot and returns what was there. Setting a
// buffer once turns on the slot lookups of every print for the rest of the process. The slot
// is not emptied when the thread ends: a thread that may end holding a buffer calls
// release_capture_slot() at its end.
CaptureHandle swap_capture(CaptureHandle buffer);

// Drops whatever the calling thread's slot holds; for a thread that is ending.
void release_capture_slot();

// A copy of the calling thread's slot (empty when nothing is captured).
CaptureHandle current_capture();

// Appends `text` to the calling thread's capture buffer; false when it has none. While the
// text is appended the slot is empty, so anything printed meanwhile goes to the real stream.
bool append_to_capture(std::string_view text);

// Sends text that is meant for `fd` (1 or 2) to the calling thread's capture buffer when it
// has one, otherwise straight to the descriptor. While the text is appended the slot is empty,
// so anything printed meanwhile goes to the real stream.
void write_captured_or(int fd, std::string_view text);

// Points std::cout, std::cerr and std::clog at stream buffers that print through
// write_captured_or. Done once; the buffers live until the process ends.
void install_capturing_streams();

RUNNER_END_NAMESPACE
