// Stopping at the first failure, as the user sees it: what is reported, what is counted, and
// that the process neither runs further checks nor waits for the ones still running.
#include <gtest/gtest.h>


#include "core/sanitized_build.h"
#include "support/golden.h"
#include "support/process.h"

namespace {

using test_support::fixture;
using test_support::mask_times;
using test_support::run;
using test_support::same_columns;
using test_support::TempDir;

test_support::RunResult run_fail_fast(const std::string& threads, const std::string& skip) {
  return run(fixture("fail_fast"), {.args = {"-Z", "unstable-options", "--fail-fast",
                                             "--test-threads", threads, "--skip", skip},
                                    .env = {{"TEST_ALLOW_UNSTABLE", "1"}}});
}

const std::string kFailureSection = same_columns(
    "\nfailures:\n\n"
    "---- b_fails stdout ----\n"
    "\nthread 'b_fails' (<TID>) panicked at <SRC>/tests/fixtures/fail_fast.cpp:38:16:\n"
    "first failure\n"
    "note: run with `TEST_BACKTRACE=1` environment variable to display a backtrace\n"
    "\n\nfailures:\n    b_fails\n");

TEST(FailFast, OneThreadStopsAfterTheFirstFailureAndCountsOnlyWhatWasReported) {
  auto r = run_fail_fast("1", "sleeper");
  EXPECT_EQ(r.exit_code, 101);
  EXPECT_EQ(r.err, "");
  // c_not_reached writes straight to descriptor 1 if it ever runs.
  EXPECT_EQ(same_columns(mask_times(r.out)),
            "\nrunning 3 tests\ntest ab_passes ... ok\ntest b_fails ... FAILED\n" +
                kFailureSection +
                "\ntest result: FAILED. 1 passed; 1 failed; 0 ignored; 0 measured; 1 filtered "
                "out; finished in <TIME>s\n\n");
}

TEST(FailFast, TwoThreadsLeaveTheRunningCheckUnreportedAndDoNotWaitForIt) {
  // a_slow_sleeper runs for 30 s and is surely running when b_fails fails. Had the process waited
  // for it, its uncaptured "a_slow_sleeper finished" would be on stdout.
  auto r = run_fail_fast("2", "ab_passes");
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exit_code, 101);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(same_columns(mask_times(r.out)),
            "\nrunning 3 tests\ntest b_fails ... FAILED\n" + kFailureSection +
                "\ntest result: FAILED. 0 passed; 1 failed; 0 ignored; 0 measured; 1 filtered "
                "out; finished in <TIME>s\n\n");
}

TEST(FailFast, WithoutTheFlagEveryCheckRuns) {
  auto r = run(fixture("fail_fast"), {.args = {"--test-threads", "1", "--skip", "sleeper"}});
  EXPECT_EQ(r.exit_code, 101);
  std::string out = mask_times(r.out);
  EXPECT_NE(out.find("test b_fails ... FAILED\ntest c_not_reached ... c_not_reached ran\nok\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("test result: FAILED. 2 passed; 1 failed; 0 ignored"), std::string::npos)
      << out;
}

// A fault outside any check's report stops the run like a failed check: the check running when
// it comes is still reported, nothing starts after it, and c_forks_a_helper_that_exits (which
// prints "forking") never runs. A late crash ends the process in this process, so it is
// supervised only.
TEST(FailFast, ARunFaultStopsTheRun) {
  struct Case {
    const char* first;
    const char* supervise;
    const char* err_end;
  };
  const Case cases[] = {
      {"a_fails_later", "0",
       "error: test 'a_fails_later' failed after it had ended on a thread it started\n"},
      {"a_fails_later", "1",
       "error: test 'a_fails_later' failed after it had ended on a thread it started\n"},
      {"a_crashes_later", "1",
       "note: process crashed: signal 11 (SIGSEGV), after the test had been reported\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " supervised=" + c.supervise);
    TempDir markers;
    auto r = run(fixture("late_faults"),
                 {.args = {"-Z", "unstable-options", "--fail-fast", "--test-threads", "1",
                           "--exact", c.first, "b_gives_the_go", "c_forks_a_helper_that_exits"},
                  .env = {{"TEST_ALLOW_UNSTABLE", "1"},
                          {"TEST_SUPERVISE", c.supervise},
                          {"LATE_FAULTS_DIR", markers.path()}}});
    EXPECT_EQ(r.exit_code, 101);
    EXPECT_EQ(mask_times(r.out), "\nrunning 3 tests\ntest " + std::string(c.first) +
                                     " ... ok\ntest b_gives_the_go ... ok\n\ntest result: FAILED. "
                                     "2 passed; 0 failed; 0 ignored; 0 measured; 8 filtered out; "
                                     "finished in <TIME>s\n\n");
    auto ends_with = [&](const std::string& end) {
      return r.err.size() >= end.size() &&
             r.err.compare(r.err.size() - end.size(), end.size(), end) == 0;
    };
    // The address sanitizer's runtime may report the started thread's fault itself (g++'s does),
    // and the worker then ends with its status; clang's leaves it to the runner.
    const bool sanitized_crash = runner::kSanitizedBuild && !runner::kThreadSanitizerBuild &&
                                 std::string(c.first) == "a_crashes_later";
    EXPECT_TRUE(ends_with(c.err_end) ||
                (sanitized_crash &&
                 ends_with("note: process exited with status 1, after the test had been reported\n")))
        << r.err;
  }
}

}  // namespace
