// A check that calls exit or quick_exit would end the run with a status of its choosing, 0
// included, and without a word: both are replaced by versions that, on a thread working for a
// check, say which check called them with what status and end the process with status 101.
// Elsewhere they forward to the next definition. _exit and _Exit go straight to the system and
// are left alone. Like the thread start guard, only programs that link the engine get it.
#include "engine/fatal/exit_guard.h"

#include <dlfcn.h>
#include <unistd.h>

#include "core/process_exit.h"
#include "engine/context/check_context.h"
#include "engine/fatal/last_report.h"
#include "engine/fatal/death_statement.h"

RUNNER_BEGIN_NAMESPACE
namespace {

using ExitFunction = void (*)(int);

// Ends the process when the calling thread works for a check; returns otherwise.
void stop_if_called_by_a_check(CheckEndKind kind, int status) {
  const CheckContext* check = check_context_of_this_thread();
  if (check == nullptr || death_statement_running()) return;
  if (claim_last_report()) write_last_report(*check, AbruptEnd{kind, status});
  end_process(101);
}

[[noreturn]] void forward(const char* name, int status) {
  auto next = reinterpret_cast<ExitFunction>(dlsym(RTLD_NEXT, name));
  if (next != nullptr) next(status);
  _exit(status);
}

}  // namespace
RUNNER_END_NAMESPACE

extern "C" void exit(int status) noexcept {
  runner::stop_if_called_by_a_check(runner::CheckEndKind::exit, status);
  runner::forward("exit", status);
}

extern "C" void quick_exit(int status) noexcept {
  runner::stop_if_called_by_a_check(runner::CheckEndKind::quick_exit, status);
  runner::forward("quick_exit", status);
}

RUNNER_BEGIN_NAMESPACE
const bool kExitGuardLinked = true;
RUNNER_END_NAMESPACE
