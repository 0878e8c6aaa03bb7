// Paths that end the process: each runs in a child process of its own.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <sstream>

#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "core/sanitized_build.h"
#include "cli/settings.h"
#include "core/text.h"
#include "engine/capture/capture_guards.h"
#include "engine/context/thread_identity.h"
#include "engine/fatal/check_end_record.h"
#include "engine/fatal/fault_site.h"
#include "runner/panic.h"
#include "runner/print.h"
#include "unit/engine/check_runs.h"

namespace runner {
namespace {

using testing_support::dynamic_case;
using testing_support::run_check;

class FatalPath : public testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Runs `body` as a check with the capture guards on; standard output joins standard error so
// that the order of captured output and report can be checked.
[[noreturn]] void run_guarded(const char* name, DynamicCheck body) {
  unsetenv("TEST_BACKTRACE");
  dup2(STDERR_FILENO, STDOUT_FILENO);
  install_process_hooks();
  install_capture_guards();
  TestCase test_case = dynamic_case(name, std::move(body));
  run_check(test_case);
  std::exit(0);
}

[[gnu::noinline]] void throw_int() {
  throw 42;
}

struct PanicsWhenDestroyed {
  ~PanicsWhenDestroyed() { panic("second panic", SourceLocation{"d.cpp", 2, 3}); }
};

TEST_F(FatalPath, PanicWhileUnwindingIsReportedWithAFullBacktraceAndAborts) {
  EXPECT_DEATH(run_guarded("panics_twice",
                           []() -> CheckResult {
                             PanicsWhenDestroyed guard;
                             print("captured first\n");
                             panic("first panic", SourceLocation{"d.cpp", 1, 1});
                           }),
               "captured first\n\nthread 'panics_twice' \\([0-9]+\\) panicked at d.cpp:1:1:\n"
               "first panic\n.*\nthread 'panics_twice' \\([0-9]+\\) panicked at d.cpp:2:3:\n"
               "second panic\nstack backtrace:\n   0: .*PanicsWhenDestroyed");
}

TEST_F(FatalPath, ExceptionOutOfANoexceptFunctionIsFatal) {
  EXPECT_DEATH(run_guarded("noexcept_throw",
                           [] {
                             [&]() noexcept { throw_int(); }();
                             return CheckResult::success();
                           }),
               "\nthread 'noexcept_throw' \\([0-9]+\\) panicked at <unknown>:0:0:\n"
               "exception of type int\n");
}

[[gnu::noinline]] int recurse(int depth) {
  volatile char frame[512];
  frame[0] = static_cast<char>(depth);
  if (depth < 0) return 0;  // never: depth only grows
  return recurse(depth + 1) + frame[0];
}

TEST_F(FatalPath, StackOverflowNamesTheCheckThread) {
  EXPECT_DEATH(run_guarded("overflows_its_stack",
                           [] {
                             recurse(0);
                             return CheckResult::success();
                           }),
               "\nthread 'overflows_its_stack' ran out of stack space\n"
               "fatal error: stack overflow, aborting\n");
}

// Prints the stack size the check's thread got.
[[noreturn]] void report_stack_size(const char* setting) {
  setenv("TEST_MIN_STACK", setting, 1);
  set_process_settings(read_process_settings(env_text));
  std::size_t size = 0;
  TestCase test_case = dynamic_case("measures_stack", [&] {
    pthread_attr_t attributes;
    pthread_getattr_np(pthread_self(), &attributes);
    pthread_attr_getstacksize(&attributes, &size);
    pthread_attr_destroy(&attributes);
    return CheckResult::success();
  });
  run_check(test_case);
  std::fprintf(stderr, "stack %zu\n", size);
  std::exit(0);
}

TEST_F(FatalPath, CheckThreadsGetTheConfiguredStack) {
#if defined(__SANITIZE_THREAD__)
  // The thread sanitizer enlarges small stacks to fit its own per-thread state.
  EXPECT_EXIT(report_stack_size("65536"), testing::ExitedWithCode(0), "^stack [0-9]+\n$");
#else
  EXPECT_EXIT(report_stack_size("65536"), testing::ExitedWithCode(0), "^stack 65536\n$");
#endif
  EXPECT_EXIT(report_stack_size("abc"), testing::ExitedWithCode(0), "^stack 2097152\n$");
}

// With a stack no system can give, thread creation fails for lack of resources and the check
// runs on the calling thread.
[[noreturn]] void run_without_a_thread() {
  setenv("TEST_MIN_STACK", "70368744177664", 1);  // 64 TiB
  set_process_settings(read_process_settings(env_text));
  long body_thread = 0;
  TestCase test_case = dynamic_case("runs_here", [&] {
    body_thread = current_thread_id();
    print("still captured\n");
    return CheckResult::success();
  });
  auto run = run_check(test_case);
  std::fprintf(stderr, "started %d same %d outcome %d output %s", run.thread_started,
               body_thread == current_thread_id(), static_cast<int>(run.record.outcome.kind),
               run.record.captured_output.c_str());
  std::exit(0);
}

volatile int zero_divisor = 0;

[[gnu::noinline]] int divide(int dividend, int divisor) {
  return dividend / divisor;
}

// Looking up where the fault happened faults too.
std::size_t faulting_site_writer(const FaultSite&, char*, std::size_t) {
  *reinterpret_cast<volatile int*>(16) = 1;
  return 0;
}

// A check divides by zero while the crash site cannot be looked up; with `records`, the report
// goes as a check-end record to that file.
[[noreturn]] void divide_while_the_site_faults(const char* records) {
  unsetenv("TEST_BACKTRACE");
  dup2(STDERR_FILENO, STDOUT_FILENO);
  install_process_hooks();
  install_capture_guards();
  set_fault_site_writer(faulting_site_writer);
  if (records != nullptr) set_check_end_record_fd(open(records, O_WRONLY | O_CREAT | O_TRUNC, 0600));
  TestCase test_case = dynamic_case("divides", [] {
    print("before\n");
    divide(1, zero_divisor);
    return CheckResult::success();
  });
  run_check(test_case);
  std::exit(0);
}

TEST_F(FatalPath, AFaultWhileTheCrashSiteIsLookedUpEndsTheProcessWithTheFirstSignal) {
  if (runner::kSanitizedBuild) {
    GTEST_SKIP() << "the undefined-behaviour sanitizer reports the division before any signal";
  }
  EXPECT_EXIT(divide_while_the_site_faults(nullptr), testing::KilledBySignal(SIGFPE),
              "\n---- divides stdout ----\nbefore\n\nfatal error: test 'divides' crashed: "
              "SIGFPE \\(arithmetic exception\\)\n$");
  // The record the supervisor reads is written all the same, without the site.
  const std::string path = testing::TempDir() + "crash_site_records";
  EXPECT_EXIT(divide_while_the_site_faults(path.c_str()), testing::KilledBySignal(SIGFPE), "");
  std::stringstream bytes;
  bytes << std::ifstream(path, std::ios::binary).rdbuf();
  std::vector<CheckEndRecord> records = read_check_end_records(bytes.str());
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].end.kind, CheckEndKind::crash);
  EXPECT_EQ(records[0].end.code, SIGFPE);
  EXPECT_EQ(records[0].output, "before\n");
  EXPECT_EQ(records[0].site, "");
  std::remove(path.c_str());
}

TEST_F(FatalPath, NoThreadToSpareRunsTheCheckOnTheCallingThread) {
  EXPECT_EXIT(run_without_a_thread(), testing::ExitedWithCode(0),
              "^started 0 same 1 outcome 0 output still captured\n$");
}

}  // namespace
}  // namespace runner
