/*
 * Decides whether a debugger traces this process by reading the TracerPid field of
 * /proc/self/status. When the process settings ask for it, stops the first failing thread with
 * SIGTRAP.
 */
#include "engine/panic/debugger_break.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string_view>

#include "core/process_settings.h"

RUNNER_BEGIN_NAMESPACE

bool debugger_attached() {
  // "TracerPid:\t0" in the process status when nobody traces it.
  int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char status[4096];
  // A single read of at most 4095 bytes. A field beyond that, or a failed open or read, counts as
  // no tracer.
  ssize_t size = read(fd, status, sizeof(status) - 1);
  close(fd);
  if (size <= 0) return false;
  std::string_view text(status, static_cast<std::size_t>(size));
  constexpr std::string_view kField = "\nTracerPid:\t";
  std::size_t at = text.find(kField);
  if (at == std::string_view::npos) return false;
  std::size_t digit = at + kField.size();
  // A nonzero pid such as "TracerPid:\t1234" means traced. The field starting with '0' means
  // untraced.
  return digit < text.size() && text[digit] != '0';
}

void break_into_debugger_on_failure() {
  if (!process_settings().break_on_failure) return;
  static std::atomic<bool> broken{false};
  if (broken.load(std::memory_order_relaxed) || !debugger_attached()) return;
  // The relaxed load skips the /proc read once a break has happened. The exchange lets only one of
  // several racing threads raise.
  if (broken.exchange(true)) return;
  // Stopped here: the failing line is a few frames up.
  raise(SIGTRAP);
}

RUNNER_END_NAMESPACE
