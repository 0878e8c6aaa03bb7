#include "engine/fatal/last_report.h"

#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "core/fd_output.h"
#include "core/process_exit.h"
#include "engine/context/thread_identity.h"
#include "engine/fatal/check_end_record.h"

RUNNER_BEGIN_NAMESPACE
namespace {

std::atomic<int> report_fd{STDERR_FILENO};
std::atomic<long> report_owner{0};
std::atomic<CrashNotice> crash_notice{nullptr};
std::atomic<ExitNotice> exit_notice{nullptr};

// How long looking up a fault's site may take before the process is ended without it: a lock
// that the faulting thread held (the loader's, the allocator's) would otherwise hang it.
constexpr time_t kLookUpSeconds = 10;

// While the owner of the last report looks up where a fault happened: what to end with if that
// goes wrong.
std::atomic<int> looking_up_signal{0};
std::atomic<bool> looking_up_overflow{false};

void end_with_signal(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, signal);
  pthread_sigmask(SIG_UNBLOCK, &just_this, nullptr);
  raise(signal);
}

void on_look_up_timeout(int) {
  if (looking_up_signal.load() != 0) end_nested_fault();
}

void set_look_up_timer(time_t seconds) {
  itimerval timer{};
  timer.it_value.tv_sec = seconds;
  setitimer(ITIMER_REAL, &timer, nullptr);
}

// Looks up the lines for `site` with the process set to end by the first signal should that
// fault or hang.
std::string_view look_up_fault_site(const FaultSite& site) {
  looking_up_overflow.store(site.stack_overflow);
  looking_up_signal.store(site.signal);
  struct sigaction action {};
  action.sa_handler = on_look_up_timeout;
  sigemptyset(&action.sa_mask);
  sigaction(SIGALRM, &action, nullptr);
  set_look_up_timer(kLookUpSeconds);
  std::string_view lines = describe_fault_site(site);
  set_look_up_timer(0);
  looking_up_signal.store(0);
  return lines;
}

}  // namespace

void set_last_report_fd(int fd) {
  report_fd.store(fd);
}

int last_report_fd() {
  return report_fd.load();
}

void write_crash_report(const CheckContext& check, AbruptEnd end, const FaultSite& site) {
  if (!check_end_records_on()) {
    write_last_report(check, end);
    write_fault_site(last_report_fd(), site);
    return;
  }
  // The crash at once, where it happened in a record of its own: looking that up may take longer
  // than the supervisor waits for a check.
  write_check_end_record(&check, end, true);
  std::string_view lines = look_up_fault_site(site);
  if (!lines.empty()) {
    write_check_end_record(&check, AbruptEnd{CheckEndKind::crash_site, end.code}, false, lines);
  }
}

void write_fault_site(int fd, const FaultSite& site) {
  write_raw(fd, look_up_fault_site(site));
}

bool faulted_while_reporting() {
  return looking_up_signal.load() != 0 && report_owner.load() == current_thread_id();
}

void end_nested_fault() {
  if (looking_up_overflow.load()) abort_after_report();
  end_with_signal(looking_up_signal.load());
  abort_after_report();
}

void set_crash_notice(CrashNotice notice) {
  crash_notice.store(notice);
}

void notice_crash(int signal, const CheckContext& check) {
  if (CrashNotice notice = crash_notice.load()) notice(signal, check);
}

void set_exit_notice(ExitNotice notice) {
  exit_notice.store(notice);
}

void notice_exit(AbruptEnd end, const CheckContext& check) {
  if (ExitNotice notice = exit_notice.load()) notice(end, check);
}

bool claim_last_report() {
  long self = current_thread_id();
  long expected = 0;
  if (report_owner.compare_exchange_strong(expected, self)) return true;
  if (expected == self) return false;
  // Another thread is writing the last report and will end the process.
  for (;;) pause();
}

void write_last_report(const CheckContext& check, AbruptEnd end) {
  if (check_end_records_on()) {
    write_check_end_record(&check, end, true);
    return;
  }
  int fd = last_report_fd();
  if (check.capture()) {
    const std::string* captured = check.capture()->hold_for_last_report();
    if (captured == nullptr) {
      write_raw(fd, "\n---- ");
      write_raw(fd, check.name());
      write_raw(fd, " stdout ----\n<the captured output is in use and cannot be shown>\n");
    } else if (!captured->empty()) {
      write_raw(fd, "\n---- ");
      write_raw(fd, check.name());
      write_raw(fd, " stdout ----\n");
      write_raw(fd, std::string_view(captured->data(), captured->size()));
      if (captured->back() != '\n') write_raw(fd, "\n");
    }
  }
  write_raw(fd, "\nfatal error: test '");
  write_raw(fd, check.name());
  write_raw(fd, "' ");
  char text[kCheckEndTextSize];
  write_raw(fd, std::string_view(text, describe_check_end(end, !check.on_body_thread(), text)));
  write_raw(fd, "\n");
}

RUNNER_END_NAMESPACE
