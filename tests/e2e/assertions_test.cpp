// Assertion messages as a user reads them, and failures reported from threads a check started.
#include <gtest/gtest.h>

#include <regex>

#include "support/golden.h"
#include "support/process.h"

namespace {

using test_support::fixture;
using test_support::mask_times;
using test_support::run;

TEST(Assertions, EveryFamilyShowsItsMessage) {
  auto r = run(fixture("assertions"), {.args = {"--test-threads", "1"}});
  EXPECT_EQ(r.exit_code, 101);
  EXPECT_EQ(r.err, "");
  EXPECT_GOLDEN("execution/assertions.txt", mask_times(r.out));
}

// Every non-fatal failure of a check reaches every report format, in the order they happened.
TEST(Assertions, NonFatalFailuresReachEveryFormat) {
  const std::vector<std::string> formats[] = {
      {}, {"--format", "terse"}, {"-Z", "unstable-options", "--format", "json"},
      {"-Z", "unstable-options", "--format", "junit"}};
  for (const auto& format : formats) {
    std::vector<std::string> args = {"--test-threads", "1", "--exact", "expect_three_times"};
    args.insert(args.end(), format.begin(), format.end());
    auto r = run(fixture("assertions"), {.args = args, .env = {{"TEST_ALLOW_UNSTABLE", "1"}}});
    EXPECT_EQ(r.exit_code, 101) << r.out;
    std::size_t first = r.out.find("parse(");
    std::size_t second = r.out.find("second", first);
    std::size_t third = r.out.find("went on to the end", second);
    EXPECT_NE(first, std::string::npos) << r.out;
    EXPECT_NE(second, std::string::npos) << r.out;
    EXPECT_NE(third, std::string::npos) << r.out;
  }
}

TEST(StartedThreads, FailuresEndTheThreadAndFailTheCheck) {
  auto r = run(fixture("started_threads"), {.args = {"--test-threads", "1", "--skip", "late"}});
  EXPECT_EQ(r.exit_code, 101);
  EXPECT_EQ(r.err, "");
  EXPECT_GOLDEN("execution/started_threads.txt", mask_times(r.out));
}

// Without capture the reports go straight to standard error; the checks fail all the same.
TEST(StartedThreads, WithoutCaptureReportsGoToStandardError) {
  auto r = run(fixture("started_threads"),
               {.args = {"--test-threads", "1", "--no-capture", "--skip", "late"}});
  EXPECT_EQ(r.exit_code, 101);
  EXPECT_NE(r.out.find("test result: FAILED. 1 passed; 6 failed;"), std::string::npos) << r.out;
  for (const char* message : {"assertion `1 + 1 == 3` failed", "assertion failed\n",
                              "std::logic_error: worker gave up", "assertion `2 < 1` failed: detached",
                              "task failed"}) {
    EXPECT_NE(r.err.find(message), std::string::npos) << message << "\n" << r.err;
  }
}

// A thread that fails after its check is over: every check passed, but the run does not, and
// the check that started the thread is named.
TEST(StartedThreads, AFailureAfterItsCheckFailsTheRun) {
  auto r = run(fixture("started_threads"), {.args = {"--test-threads", "1", "late"}});
  EXPECT_EQ(r.exit_code, 101);
  EXPECT_EQ(mask_times(r.out),
            "\nrunning 2 tests\ntest late_leaves_thread_behind ... ok\n"
            "test late_waits_for_it ... ok\n\ntest result: FAILED. 2 passed; 0 failed; 0 ignored; "
            "0 measured; 7 filtered out; finished in <TIME>s\n\n");
  EXPECT_TRUE(std::regex_match(
      mask_times(r.err),
      std::regex("\nthread '<unnamed>' \\(<TID>\\) panicked at "
                 "<SRC>/tests/fixtures/started_threads.cpp:[0-9]+:[0-9]+:\n"
                 "assertion `1 == 2` failed: after its check\n  left: 1\n right: 2\n"
                 "note: run with `TEST_BACKTRACE=1` environment variable to display a "
                 "backtrace\n\nerror: test 'late_leaves_thread_behind' failed after it had "
                 "ended on a thread it started\n")))
      << r.err;
}

}  // namespace
