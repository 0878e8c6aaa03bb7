#include "engine/fatal/stack_overflow.h"

#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>

#include "core/fd_output.h"
#include "core/process_exit.h"
#include "engine/context/check_context.h"
#include "engine/fatal/check_end_record.h"
#include "engine/fatal/fatal_signals.h"
#include "engine/context/check_stacks.h"
#include "engine/fatal/last_report.h"
#include "engine/fatal/main_stack_guard.h"
#include "engine/context/thread_identity.h"

RUNNER_BEGIN_NAMESPACE
namespace {

// The main thread's stack grows on demand; the kernel keeps a gap of this size below it.
constexpr std::uintptr_t kMainStackGap = 1u << 20;

struct GuardArea {
  std::uintptr_t low = 0;
  std::uintptr_t high = 0;
};

// Trivial types only: the signal handler reads them.
thread_local GuardArea guard_area;
thread_local bool prepared = false;
// Set on the main thread only: an address on its stack, whose guard area is looked up when a
// fault needs it (the lookup reads /proc/self/maps, which a run without faults never needs).
thread_local std::uintptr_t main_stack_mark = 0;

std::size_t page_size() {
  return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// Installs an alternate stack for the calling thread and hands it back when the thread ends.
class AltStack {
 public:
  AltStack() {
    // Kept in the stack pool between threads: mapping, guarding and unmapping one per thread
    // costs three system calls and makes every processor flush its address translations.
    char* stack = take_alt_stack();
    if (stack == nullptr) return;
    stack_t settings{};
    settings.ss_sp = stack;
    settings.ss_size = alt_stack_size();
    settings.ss_flags = 0;
    if (sigaltstack(&settings, nullptr) != 0) {
      give_back_alt_stack(stack);
      return;
    }
    stack_ = stack;
  }
  ~AltStack() {
    if (stack_ == nullptr) return;
    // Switched off before another thread may take it over.
    stack_t disable{};
    disable.ss_flags = SS_DISABLE;
    sigaltstack(&disable, nullptr);
    give_back_alt_stack(stack_);
  }
  AltStack(const AltStack&) = delete;
  AltStack& operator=(const AltStack&) = delete;

 private:
  char* stack_ = nullptr;
};

GuardArea guard_area_below(std::uintptr_t low, std::uintptr_t below) {
  GuardArea area;
  area.low = low > below ? low - below : 0;
  // A fault in the lowest usable page counts too: large frames may skip the guard's start.
  area.high = low + page_size();
  return area;
}

// A thread other than the main one: its stack and guard are known to the thread library.
GuardArea find_guard_area() {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return {};
  void* stack_address = nullptr;
  std::size_t stack_size = 0;
  std::size_t guard_size = 0;
  pthread_attr_getstack(&attr, &stack_address, &stack_size);
  pthread_attr_getguardsize(&attr, &guard_size);
  pthread_attr_destroy(&attr);
  return guard_area_below(reinterpret_cast<std::uintptr_t>(stack_address),
                          std::max<std::size_t>(guard_size, page_size()));
}

void handle_fault(int signal, siginfo_t* info, void* context) {
  if (faulted_while_reporting()) end_nested_fault();
  auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  if (guard_area.high == 0 && main_stack_mark != 0) {
    if (std::uintptr_t low = find_main_stack_low(main_stack_mark)) {
      guard_area = guard_area_below(low, kMainStackGap);
    }
  }
  if (guard_area.high != 0 && address >= guard_area.low && address < guard_area.high) {
    // Where last reports go elsewhere (a supervisor reads them), the check is named there with
    // its output, like any other crash.
    const CheckContext* check = check_context_of_this_thread();
    const FaultSite site{signal, info, context, true};
    if (check != nullptr && (check_end_records_on() || last_report_fd() != STDERR_FILENO)) {
      if (claim_last_report()) {
        write_crash_report(*check, AbruptEnd{CheckEndKind::stack_overflow, 0}, site);
      }
      abort_after_report();
    }
    write_raw(STDERR_FILENO, "\nthread '");
    write_raw(STDERR_FILENO, current_thread_name());
    write_raw(STDERR_FILENO, "' ran out of stack space\nfatal error: stack overflow, aborting\n");
    if (check != nullptr && claim_last_report()) {
      write_fault_site(STDERR_FILENO, site);
      notice_crash(SIGABRT, *check);
    }
    abort_after_report();
  }
  // Any other fault: named when a check caused it, then the default action.
  report_fatal_signal(signal, info, context);
}

}  // namespace

void prepare_thread_for_overflow_reports() {
  if (prepared) return;
  prepared = true;
  // A check thread on a ready stack knows its guard and has its own alternate stack, which
  // nobody else uses before the thread has been joined: nothing to look up or undo.
  if (const CheckStack* ready = current_check_stack()) {
    stack_t settings{};
    settings.ss_sp = ready->alt_stack;
    settings.ss_size = ready->alt_stack_size;
    if (sigaltstack(&settings, nullptr) == 0) {
      guard_area.low = ready->guard_low;
      guard_area.high = reinterpret_cast<std::uintptr_t>(ready->stack) + page_size();
      return;
    }
  }
  thread_local AltStack alt_stack;
  if (current_thread_id() == static_cast<long>(getpid())) {
    int on_stack = 0;
    main_stack_mark = reinterpret_cast<std::uintptr_t>(&on_stack);
  } else {
    guard_area = find_guard_area();
  }
}

void install_stack_overflow_handler() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action {};
    action.sa_sigaction = handle_fault;
    // A fault while the report is written comes back here, to end the process as the first.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    sigaction(SIGSEGV, &action, nullptr);
    sigaction(SIGBUS, &action, nullptr);
  });
  prepare_thread_for_overflow_reports();
}

RUNNER_END_NAMESPACE
