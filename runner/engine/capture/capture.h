#pragma once

#include <stdio.h>

#include <atomic>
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
  CaptureBuffer() = default;
  // Closes the files the check reopened its standard streams on.
  ~CaptureBuffer();
  CaptureBuffer(const CaptureBuffer&) = delete;
  CaptureBuffer& operator=(const CaptureBuffer&) = delete;

  // Once the check's record has taken the bytes, a thread the check left running writes on
  // standard error instead, under a line naming the check (see set_late_output_writer).
  void append(std::string_view bytes) {
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (!handed_in_) {
        bytes_.append(bytes);
        return;
      }
    }
    write_late(bytes);
  }

  std::string contents() const {
    std::lock_guard<std::mutex> guard(lock_);
    return bytes_;
  }

  // Moves the bytes out, for the check's record once the check is over: a thread the check
  // left running may still append, but what it appends later was never part of the record.
  std::string take_contents() {
    std::lock_guard<std::mutex> guard(lock_);
    handed_in_ = true;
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

  // What the check did to its own standard output (fd 1) or standard error (fd 2) stream:
  // fclose makes its later text there vanish, freopen sends it to the file instead. Other
  // checks never see it; it ends with the check.
  void close_stream(int fd);
  // Takes `file` (null when opening failed, which leaves the stream closed).
  void reopen_stream(int fd, FILE* file);
  // False while the check has changed neither stream: the usual case, one relaxed load.
  bool streams_changed() const { return streams_changed_.load(std::memory_order_relaxed); }
  // Text the check writes to fd 1 or 2 once it changed the stream: true when the change took
  // it (dropped or written to the file), false when it is captured as usual.
  bool write_to_changed_stream(int fd, std::string_view bytes);
  // Flushes the files the check reopened its streams on, when it ends.
  void flush_reopened_streams();

 private:
  struct StreamChange {
    bool closed = false;
    FILE* reopened = nullptr;
  };

  void write_late(std::string_view bytes);

  mutable std::mutex lock_;
  std::string bytes_;
  bool handed_in_ = false;
  std::atomic<bool> streams_changed_{false};
  StreamChange changes_[2];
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

// Like append_to_capture, for text that C stdio or iostreams write to standard output (`fd`
// 1) or standard error (2): when the check closed or reopened that stream, the text goes where
// that leaves it.
bool append_standard_stream_text(int fd, std::string_view text);

// Sends text that is meant for `fd` (1 or 2) to the calling thread's capture buffer when it
// has one, otherwise straight to the descriptor. While the text is appended the slot is empty,
// so anything printed meanwhile goes to the real stream.
void write_captured_or(int fd, std::string_view text);

// Points std::cout, std::cerr and std::clog at stream buffers that print through
// write_captured_or. Done once; the buffers live until the process ends.
void install_capturing_streams();

// Puts back what a check changed of std::cout, std::cerr and std::clog: their stream buffers
// (rdbuf), a failed state and their formatting (flags, precision, fill). A few comparisons when
// nothing changed.
void restore_capturing_streams();

// Where text goes that a thread writes for a check that has already handed in its output:
// `write` is called on that thread with the text (it goes to standard error, under a line
// naming the check). Without one, the text goes to standard error as it is.
using LateOutputWriter = void (*)(std::string_view text);
void set_late_output_writer(LateOutputWriter write);

// In a child process forked by a check: nothing is captured any more, output goes to the
// descriptors the child inherited. Called in the child right after fork (async-signal-safe).
void forget_capture_in_forked_child();

RUNNER_END_NAMESPACE
