/*
 * Builds the text that says how a check ended abruptly, writing into a fixed 128-byte array
 * without allocating, so it can run in a signal handler; check_end_text copies that text into a
 * std::string. Text appends parts to the caller's array. The end's kind chooses the opening
 * phrase. " on a thread it started" follows when it applies, then the signal or panic detail.
 */
#include "engine/fatal/check_end.h"

#include <signal.h>

#include <charconv>
#include <string_view>

RUNNER_BEGIN_NAMESPACE
namespace {

// Only five signals have names here; any other code, including a signal number that is not fatal
// at all, gets the generic detail. Each detail starts with ": " so it joins directly onto what
// comes before.
std::string_view signal_detail(int signal) {
  switch (signal) {
    case SIGSEGV:
      return ": SIGSEGV (invalid memory reference)";
    case SIGBUS:
      return ": SIGBUS (bus error)";
    case SIGFPE:
      return ": SIGFPE (arithmetic exception)";
    case SIGILL:
      return ": SIGILL (illegal instruction)";
    case SIGABRT:
      return ": SIGABRT (aborted)";
    default:
      return ": fatal signal";
  }
}

// Bytes past kCheckEndTextSize are dropped silently, so an overlong text is cut short instead of
// overrunning the array.
class Text {
 public:
  explicit Text(char (&out)[kCheckEndTextSize]) : out_(out) {}
  void add(std::string_view part) {
    for (char c : part) {
      if (size_ < kCheckEndTextSize) out_[size_++] = c;
    }
  }
  void add_number(int value) {
    // An int needs at most 11 characters with its sign, so 16 is always enough and to_chars cannot
    // fail here.
    char digits[16];
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    add(std::string_view(digits, static_cast<std::size_t>(end - digits)));
  }
  std::size_t size() const { return size_; }

 private:
  char (&out_)[kCheckEndTextSize];
  std::size_t size_ = 0;
};

}  // namespace

std::size_t describe_check_end(AbruptEnd end, bool started_thread,
                               char (&out)[kCheckEndTextSize]) {
  Text text(out);
  std::string_view detail;
  // For example, a crash with SIGSEGV on a started thread gives "crashed on a thread it started:
  // SIGSEGV (invalid memory reference)". A crash_site adds no words of its own: its text is empty,
  // or just the started-thread phrase.
  switch (end.kind) {
    case CheckEndKind::crash:
      text.add("crashed");
      detail = signal_detail(end.code);
      break;
    case CheckEndKind::exit:
    case CheckEndKind::quick_exit:
      text.add(end.kind == CheckEndKind::exit ? "called exit(" : "called quick_exit(");
      text.add_number(end.code);
      text.add(")");
      break;
    case CheckEndKind::stack_overflow:
      text.add("ran out of stack space");
      break;
    case CheckEndKind::late_failure:
      text.add("failed after it had ended");
      break;
    case CheckEndKind::crash_site:
      break;
    case CheckEndKind::sanitizer_report:
      text.add("triggered a sanitizer report");
      break;
    case CheckEndKind::uncaught_panic:
      text.add("aborted");
      detail = ": a panic could not be caught";
      break;
  }
  if (started_thread) text.add(" on a thread it started");
  text.add(detail);
  return text.size();
}

std::string check_end_text(AbruptEnd end, bool started_thread) {
  char out[kCheckEndTextSize];
  return std::string(out, describe_check_end(end, started_thread, out));
}

RUNNER_END_NAMESPACE
