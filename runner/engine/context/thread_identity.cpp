#include "engine/context/thread_identity.h"

#include <sys/syscall.h>
#include <unistd.h>

RUNNER_BEGIN_NAMESPACE
namespace {

// A plain view (no constructor or destructor), so a signal handler may read it.
thread_local std::string_view check_thread_name;

}  // namespace

void set_check_thread_name(std::string_view name) {
  check_thread_name = name;
}

std::string_view current_thread_name() {
  if (!check_thread_name.empty()) return check_thread_name;
  if (current_thread_id() == static_cast<long>(getpid())) return "main";
  return "<unnamed>";
}

long current_thread_id() {
  return static_cast<long>(syscall(SYS_gettid));
}

RUNNER_END_NAMESPACE
