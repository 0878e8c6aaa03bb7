#include "engine/fatal/last_report.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "core/fd_output.h"
#include "engine/context/thread_identity.h"
#include "engine/fatal/check_end_record.h"

RUNNER_BEGIN_NAMESPACE
namespace {

std::atomic<int> report_fd{STDERR_FILENO};
std::atomic<long> report_owner{0};
std::atomic<CrashNotice> crash_notice{nullptr};

}  // namespace

void set_last_report_fd(int fd) {
  report_fd.store(fd);
}

int last_report_fd() {
  return report_fd.load();
}

void set_crash_notice(CrashNotice notice) {
  crash_notice.store(notice);
}

void notice_crash(int signal, const CheckContext& check) {
  if (CrashNotice notice = crash_notice.load()) notice(signal, check);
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
