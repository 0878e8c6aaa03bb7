#include "engine/capture/capture.h"

#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <iostream>
#include <mutex>
#include <streambuf>
#include <string>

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
    write(std::string_view(&c, 1));
    return ch;
  }

  std::streamsize xsputn(const char* text, std::streamsize count) override {
    write(std::string_view(text, static_cast<std::size_t>(count)));
    return count;
  }

  int sync() override { return 0; }

 private:
  // Like std::cout on stdout, the stream follows what the check did to stdout. Uncaptured
  // text goes through the C stream, as a stream synchronised with C stdio does, so that it
  // keeps its place among printf's text.
  void write(std::string_view text) {
    if (append_standard_stream_text(fd_, text)) return;
    FILE* stream = fd_ == STDERR_FILENO ? stderr : stdout;
    if (fwrite(text.data(), 1, text.size(), stream) != text.size()) clearerr(stream);
  }

  int fd_;
};

std::atomic<LateOutputWriter> late_output_writer{nullptr};

// The streams as the run set them up, to compare with at the end of every check.
struct StreamSettings {
  std::streambuf* buffer = nullptr;
  std::ios_base::fmtflags flags{};
  std::streamsize precision = 0;
  char fill = ' ';
};
StreamSettings cout_settings;
StreamSettings cerr_settings;
StreamSettings clog_settings;
std::atomic<bool> streams_installed{false};

StreamSettings settings_of(std::ostream& stream) {
  return StreamSettings{stream.rdbuf(), stream.flags(), stream.precision(), stream.fill()};
}

void restore(std::ostream& stream, const StreamSettings& settings) {
  if (stream.rdbuf() != settings.buffer) [[unlikely]] stream.rdbuf(settings.buffer);
  if (!stream.good()) [[unlikely]] stream.clear();
  if (stream.flags() != settings.flags) [[unlikely]] stream.flags(settings.flags);
  if (stream.precision() != settings.precision) [[unlikely]] stream.precision(settings.precision);
  if (stream.fill() != settings.fill) [[unlikely]] stream.fill(settings.fill);
}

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

bool append_standard_stream_text(int fd, std::string_view text) {
  if (!capture_ever_set.load(std::memory_order_relaxed) || !capture_slot.get()) return false;
  SlotLoan loan;
  CaptureBuffer* buffer = loan.get();
  if (buffer->streams_changed() && buffer->write_to_changed_stream(fd, text)) return true;
  buffer->append(text);
  return true;
}

void write_captured_or(int fd, std::string_view text) {
  if (append_to_capture(text)) return;
  (void)write_all(fd, text);
}

CaptureBuffer::~CaptureBuffer() {
  for (StreamChange& change : changes_) {
    if (change.reopened != nullptr) fclose(change.reopened);
  }
}

void CaptureBuffer::write_late(std::string_view bytes) {
  if (LateOutputWriter write = late_output_writer.load(std::memory_order_acquire)) {
    write(bytes);
    return;
  }
  (void)write_all(STDERR_FILENO, bytes);
}

void CaptureBuffer::close_stream(int fd) {
  std::lock_guard<std::mutex> guard(lock_);
  StreamChange& change = changes_[fd == STDERR_FILENO ? 1 : 0];
  if (change.reopened != nullptr) fclose(std::exchange(change.reopened, nullptr));
  change.closed = true;
  streams_changed_.store(true, std::memory_order_relaxed);
}

void CaptureBuffer::reopen_stream(int fd, FILE* file) {
  std::lock_guard<std::mutex> guard(lock_);
  StreamChange& change = changes_[fd == STDERR_FILENO ? 1 : 0];
  if (change.reopened != nullptr) fclose(change.reopened);
  change.reopened = file;
  change.closed = file == nullptr;
  streams_changed_.store(true, std::memory_order_relaxed);
}

bool CaptureBuffer::write_to_changed_stream(int fd, std::string_view bytes) {
  std::lock_guard<std::mutex> guard(lock_);
  const StreamChange& change = changes_[fd == STDERR_FILENO ? 1 : 0];
  if (change.reopened != nullptr) {
    // Flushed at once, as the check may read the file back while it runs.
    fwrite(bytes.data(), 1, bytes.size(), change.reopened);
    fflush(change.reopened);
    return true;
  }
  return change.closed;
}

void CaptureBuffer::flush_reopened_streams() {
  if (!streams_changed()) return;
  std::lock_guard<std::mutex> guard(lock_);
  for (StreamChange& change : changes_) {
    if (change.reopened != nullptr) fflush(change.reopened);
  }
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
    cout_settings = settings_of(std::cout);
    cerr_settings = settings_of(std::cerr);
    clog_settings = settings_of(std::clog);
    streams_installed.store(true, std::memory_order_release);
  });
}

void restore_capturing_streams() {
  if (!streams_installed.load(std::memory_order_acquire)) return;
  restore(std::cout, cout_settings);
  restore(std::cerr, cerr_settings);
  restore(std::clog, clog_settings);
}

void set_late_output_writer(LateOutputWriter write) {
  late_output_writer.store(write, std::memory_order_release);
}

namespace {

using SyncFunction = bool (*)(bool);

// What std::ios_base::sync_with_stdio last answered or was asked for.
std::atomic<bool> synced_with_stdio{true};

}  // namespace

void forget_capture_in_forked_child() {
  capture_ever_set.store(false, std::memory_order_relaxed);
  capture_slot.forget();
}

RUNNER_END_NAMESPACE

// std::ios_base::sync_with_stdio(false) would put stream buffers of the C++ library's own under
// std::cout, std::cerr and std::clog, which write to descriptors 1 and 2 behind the capture.
// Once the capturing buffers are in place the request is recorded and answered, and the streams
// stay as they are: the standard lets them stay synchronised.
extern "C" bool runner_sync_with_stdio(bool sync) __asm__("_ZNSt8ios_base15sync_with_stdioEb");

extern "C" bool runner_sync_with_stdio(bool sync) {
  if (runner::streams_installed.load(std::memory_order_acquire)) {
    return runner::synced_with_stdio.exchange(sync);
  }
  static const auto next = reinterpret_cast<runner::SyncFunction>(
      dlsym(RTLD_NEXT, "_ZNSt8ios_base15sync_with_stdioEb"));
  const bool previous = next != nullptr ? next(sync) : runner::synced_with_stdio.load();
  runner::synced_with_stdio.store(sync);
  return previous;
}
