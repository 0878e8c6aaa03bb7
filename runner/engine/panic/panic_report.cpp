#include "engine/panic/panic_report.h"

#include <unistd.h>

#include <atomic>
#include <charconv>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/failure_context.h"
#include "core/fd_output.h"
#include "engine/panic/backtrace.h"
#include "engine/panic/debugger_break.h"
#include "engine/capture/capture.h"
#include "engine/context/check_context.h"
#include "engine/context/thread_identity.h"
#include "engine/fatal/check_end_record.h"

RUNNER_BEGIN_NAMESPACE
namespace {

// Every frame of a full backtrace, up to a bound that no sane stack reaches.
constexpr std::size_t kFullFrameLimit = 1024;

// Keeps reports of threads that panic at the same time apart.
std::mutex& report_lock() {
  static std::mutex lock;
  return lock;
}

std::atomic<bool> backtrace_note_written{false};

// The report's first lines are assembled here so that they usually reach the destination in one
// write; when they do not fit, the pieces go out one by one.
class ReportHeader {
 public:
  void add(std::string_view piece) {
    pieces_.push_back(piece);
    if (used_ + piece.size() <= sizeof(bytes_)) {
      std::memcpy(bytes_ + used_, piece.data(), piece.size());
      used_ += piece.size();
    } else {
      fits_ = false;
    }
  }
  template <class Write>
  void write_to(Write&& write) const {
    if (fits_) {
      write(std::string_view(bytes_, used_));
      return;
    }
    for (std::string_view piece : pieces_) write(piece);
  }

 private:
  char bytes_[512];
  std::size_t used_ = 0;
  bool fits_ = true;
  std::vector<std::string_view> pieces_;
};

template <class Number>
std::string_view decimal(char (&space)[24], Number value) {
  auto end = std::to_chars(space, space + sizeof(space), value).ptr;
  return std::string_view(space, static_cast<std::size_t>(end - space));
}

}  // namespace

void default_panic_hook(const PanicInfo& info) {
  BacktraceStyle style = info.nested ? BacktraceStyle::full : configured_backtrace_style();
  // The stack is walked before any lock is taken; the report only writes it.
  std::string trace;
  if (style == BacktraceStyle::brief || style == BacktraceStyle::full) {
    trace = format_backtrace(
        capture_stack(style == BacktraceStyle::brief ? kBriefFrameLimit : kFullFrameLimit), style);
  }
  // The lines of RUNNER_INFO and RUNNER_CAPTURE in scope; formatted here, before any lock.
  std::string context_lines = failure_context_text();

  // Inside a check the report is counted against it; once the check is over (a thread it
  // started outlived it) its output has been handed in, so the report goes to standard error.
  CheckContextHandle context = current_check_context();
  std::unique_lock<std::mutex> check_held;
  bool check_over = false;
  if (context) {
    check_held = context->hold_open();
    check_over = context->over(check_held);
  }

  // The destination: the thread's capture buffer, taken out of the slot for the duration, or
  // standard error. Standard error is locked before the report lock, the same order in which
  // the capture guard takes them.
  CaptureHandle taken = swap_capture(nullptr);
  CaptureHandle buffer = check_over ? nullptr : taken;
  std::unique_lock<std::mutex> buffer_held;
  std::unique_lock<std::recursive_mutex> stderr_held;
  if (buffer) {
    buffer_held = buffer->lock();
  } else {
    stderr_held = std::unique_lock<std::recursive_mutex>(output_lock(STDERR_FILENO));
  }
  auto write = [&](std::string_view text) {
    if (buffer) {
      buffer->append_locked(buffer_held, text);
    } else {
      (void)write_all(STDERR_FILENO, text);  // errors in a report are ignored
    }
  };

  {
    std::lock_guard<std::mutex> report_guard(report_lock());
    char tid_space[24];
    char line_space[24];
    char column_space[24];
    ReportHeader header;
    header.add("\nthread '");
    header.add(current_thread_name());
    header.add("' (");
    header.add(decimal(tid_space, current_thread_id()));
    header.add(") panicked at ");
    header.add(info.location.file);
    header.add(":");
    header.add(decimal(line_space, info.location.line));
    header.add(":");
    header.add(decimal(column_space, info.location.column));
    header.add(":\n");
    header.add(info.payload.is_text() ? std::string_view(info.payload.message())
                                      : std::string_view(kNonTextPayloadText));
    header.add("\n");
    header.add(context_lines);
    header.write_to(write);

    switch (style) {
      case BacktraceStyle::brief:
      case BacktraceStyle::full:
        write(trace);
        break;
      case BacktraceStyle::off:
        if (!backtrace_note_written.exchange(true)) {
          write(kBacktraceNote);
        }
        break;
      case BacktraceStyle::none:
        break;
    }
  }

  if (buffer) buffer_held.unlock();
  if (taken) swap_capture(std::move(taken));

  // A panic of the body's own thread is judged by how the body ended; every other report
  // fails the check when its body ends, or the run when the check is already over.
  // A supervisor learns of a failure outside checks from a record naming the check, if any.
  if (context && check_over) {
    check_held.unlock();
    note_failure_outside_checks();
    const AbruptEnd late{CheckEndKind::late_failure, 0};
    if (check_end_records_on()) {
      write_check_end_record(context.get(), late, false);
    } else {
      // The report's thread has no check's name: the line after it gives it.
      (void)write_all(STDERR_FILENO, "\nerror: test '" + context->name() + "' " +
                                         check_end_text(late, true) + "\n");
    }
  } else if (context && (!info.fatal || !context->on_body_thread())) {
    context->count_failure(check_held);
  } else if (!context && !info.fatal) {
    note_failure_outside_checks();
    write_check_end_record(nullptr, AbruptEnd{CheckEndKind::late_failure, 0}, false);
  }
  const bool expected = context && info.fatal && context->expects_panic() &&
                        context->on_body_thread() && !check_over;
  if (check_held.owns_lock()) check_held.unlock();
  if (!expected) break_into_debugger_on_failure();
}

void install_panic_report() {
  set_standard_panic_hook(default_panic_hook);
}

bool backtrace_note_used() { return backtrace_note_written.load(); }

void mark_backtrace_note_used() { backtrace_note_written.store(true); }

RUNNER_END_NAMESPACE
