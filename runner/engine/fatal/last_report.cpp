#include "engine/fatal/last_report.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "engine/context/thread_identity.h"

RUNNER_BEGIN_NAMESPACE
namespace {

std::atomic<int> report_fd{STDERR_FILENO};
std::atomic<long> report_owner{0};
std::atomic<CrashNotice> crash_notice{nullptr};

void write_raw(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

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

void write_last_report(const CheckContext& check, std::string_view what, std::string_view detail) {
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
  write_raw(fd, what);
  if (!check.on_body_thread()) write_raw(fd, " on a thread it started");
  write_raw(fd, detail);
  write_raw(fd, "\n");
}

RUNNER_END_NAMESPACE
