#include "engine/capture/capture.h"

#include <time.h>
#include <unistd.h>

#include <atomic>
#include <iostream>
#include <mutex>
#include <streambuf>

#include "core/fd_output.h"
#include "engine/capture/handle_slot.h"

RUNNER_BEGIN_NAMESPACE
namespace {

thread_local HandleSlot<CaptureBuffer> capture_slot;

// Clear until some thread first gets a buffer; until then printing never touches the slot.
std::atomic<bool> capture_ever_set{false};

// Empties the slot for the length of an append and puts the buffer back afterwards, also when
// the append throws.
class SlotLoan {
 public:
  SlotLoan() : buffer_(capture_slot.exchange(nullptr)) {}
  ~SlotLoan() { capture_slot.exchange(std::move(buffer_)); }
  SlotLoan(const SlotLoan&) = delete;
  SlotLoan& operator=(const SlotLoan&) = delete;
  CaptureBuffer* get() const { return buffer_.get(); }

 private:
  CaptureHandle buffer_;
};

// Unbuffered, so every piece reaches the capture slot of the thread that wrote it.
class CapturingStreamBuf final : public std::streambuf {
 public:
  explicit CapturingStreamBuf(int fd) : fd_(fd) {}

 protected:
  int_type overflow(int_type ch) override {
    if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
    char c = traits_type::to_char_type(ch);
    write_captured_or(fd_, std::string_view(&c, 1));
    return ch;
  }

  std::streamsize xsputn(const char* text, std::streamsize count) override {
    write_captured_or(fd_, std::string_view(text, static_cast<std::size_t>(count)));
    return count;
  }

  int sync() override { return 0; }

 private:
  int fd_;
};

}  // namespace

CaptureHandle swap_capture(CaptureHandle buffer) {
  if (buffer && !capture_ever_set.load(std::memory_order_relaxed)) {
    capture_ever_set.store(true, std::memory_order_relaxed);
  }
  return capture_slot.exchange(std::move(buffer));
}

void release_capture_slot() {
  capture_slot.release();
}

CaptureHandle current_capture() {
  if (!capture_ever_set.load(std::memory_order_relaxed)) return nullptr;
  return capture_slot.copy();
}

bool append_to_capture(std::string_view text) {
  // The flag only ever goes from clear to set, and a thread sees its own store, so a thread
  // that holds a buffer never reads it as clear.
  if (!capture_ever_set.load(std::memory_order_relaxed) || !capture_slot.get()) return false;
  SlotLoan loan;
  loan.get()->append(text);
  return true;
}

void write_captured_or(int fd, std::string_view text) {
  if (append_to_capture(text)) return;
  (void)write_all(fd, text);
}

const std::string* CaptureBuffer::hold_for_last_report() {
  // Only calls a signal handler may make: a try-lock and a sleep.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    if (lock_.try_lock()) return &bytes_;
    timespec pause{};
    pause.tv_nsec = 1'000'000;
    nanosleep(&pause, nullptr);
  }
  return nullptr;
}

void install_capturing_streams() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Never destroyed: the streams may be used while static destructors run.
    static auto* out = new CapturingStreamBuf(STDOUT_FILENO);
    static auto* err = new CapturingStreamBuf(STDERR_FILENO);
    std::cout.flush();
    std::cerr.flush();
    std::clog.flush();
    std::cout.rdbuf(out);
    std::cerr.rdbuf(err);
    std::clog.rdbuf(err);
  });
}

RUNNER_END_NAMESPACE
