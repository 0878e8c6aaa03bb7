// Retries and repeats: TEST_RETRIES runs a failing check again alone and lists one that passed
// later as flaky with every attempt kept; TEST_REPEAT makes whole rounds, each a complete
// report, and TEST_REPEAT_UNTIL_FAIL stops after the first failed round. The fixture counts
// each check's runs in a file, so what fails when is fixed without any wait.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/golden.h"
#include "support/process.h"

namespace {

using test_support::compare_golden;
using test_support::fixture;
using test_support::mask_times;
using test_support::run;
using test_support::TempDir;
using Env = std::map<std::string, std::string>;

// Each call makes a fresh TempDir for RETRIES_DIR, so the fixture's run counts start from zero for
// every invocation; a shared folder would carry counts over and shift which run fails. RETRIES_DIR
// and TEST_ALLOW_UNSTABLE overwrite any value the caller passed, while the caller's other
// settings, such as TEST_SUPERVISE, pass through unchanged.
test_support::RunResult run_counted(std::vector<std::string> args, Env env) {
  TempDir counts;
  env["RETRIES_DIR"] = counts.path();
  env["TEST_ALLOW_UNSTABLE"] = "1";
  std::vector<std::string> all = {"-Z", "unstable-options", "--test-threads", "1"};
  all.insert(all.end(), args.begin(), args.end());
  return run(fixture("retries"), {.args = all, .env = env});
}

TEST(Retries, AFlakyCheckPassesOnItsSecondAttemptAndEveryAttemptIsKept) {
  struct Case {
    const char* golden;
    std::vector<std::string> format;
  };
  // A single golden file per format serves both supervision modes, so in-process and supervised
  // runs must print the same bytes once times are masked.
  const Case cases[] = {
      {"execution/retries.txt", {}},
      {"execution/retries_terse.txt", {"--format", "terse"}},
      {"execution/retries.json", {"--format", "json"}},
      {"execution/retries.xml", {"--format", "junit"}},
  };
  for (const Case& c : cases) {
    for (const char* supervise : {"0", "1"}) {
      SCOPED_TRACE(std::string(c.golden) + " supervised=" + supervise);
      std::vector<std::string> args = c.format;
      for (const char* name : {"--exact", "fails_on_its_first_run", "always_fails", "passes"}) {
        args.push_back(name);
      }
      // With TEST_RETRIES at 2, always_fails still fails after its retries, so the run exits 101
      // even though fails_on_its_first_run ends up passing.
      auto r = run_counted(args, {{"TEST_RETRIES", "2"}, {"TEST_SUPERVISE", supervise}});
      EXPECT_EQ(r.exit_code, 101);
      EXPECT_EQ(r.err, "");
      // compare_golden yields an empty string when the output matches its golden file, so
      // comparing against "" is the pass condition.
      EXPECT_EQ(compare_golden(c.golden, mask_times(r.out)), "");
    }
  }
}

// With no TEST_RETRIES, the word "attempt" must appear nowhere in the output; a plain single
// FAILED line is the whole report of that check.
TEST(Retries, WithoutTheSettingAFailingCheckRunsOnce) {
  auto r = run_counted({"--exact", "fails_on_its_first_run"}, {});
  EXPECT_EQ(r.exit_code, 101);
  EXPECT_EQ(r.out.find("attempt"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("test fails_on_its_first_run ... FAILED\n"), std::string::npos) << r.out;
}

TEST(Retries, ABadCountStopsBeforeAnyCheck) {
  for (const char* name : {"TEST_RETRIES", "TEST_REPEAT"}) {
    SCOPED_TRACE(name);
    // No filter is given, but the bad count must stop the run before any check, so standard output
    // stays empty. The two settings word their errors differently: TEST_RETRIES asks for a number,
    // TEST_REPEAT for a positive integer.
    auto r = run_counted({}, {{name, "many"}});
    EXPECT_EQ(r.exit_code, 101);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string("error: ") + name + " is `many`, should be a " +
                         (std::string(name) == "TEST_RETRIES" ? "number" : "positive integer") +
                         ".\n");
  }
}

TEST(Repeat, RoundsAreWholeReportsAndUntilFailStopsAfterTheFirstFailedOne) {
  struct Case {
    const char* golden;
    Env env;
    std::vector<std::string> args;
    int status;
  };
  // TEST_REPEAT 3 alone runs all three rounds even after round two fails; adding
  // TEST_REPEAT_UNTIL_FAIL drops round three; the until-fail case without TEST_REPEAT ends only
  // because a round fails. The shuffle seed fixes the order, keeping its golden file stable, and
  // the case with only "passes" exits 0.
  const Case cases[] = {
      {"execution/repeat.txt",
       {{"TEST_REPEAT", "3"}},
       {"--exact", "fails_on_its_second_run", "passes"},
       101},
      {"execution/repeat_until_fail.txt",
       {{"TEST_REPEAT", "3"}, {"TEST_REPEAT_UNTIL_FAIL", "1"}},
       {"--exact", "fails_on_its_second_run", "passes"},
       101},
      {"execution/repeat_unbounded_until_fail.txt",
       {{"TEST_REPEAT_UNTIL_FAIL", "1"}},
       {"--exact", "fails_on_its_second_run", "passes"},
       101},
      {"execution/repeat_shuffled.txt",
       {{"TEST_REPEAT", "2"}},
       {"--shuffle-seed", "5", "--exact", "passes", "fails_on_its_first_run",
        "fails_on_its_second_run"},
       101},
      {"execution/repeat_passing.json",
       {{"TEST_REPEAT", "2"}},
       {"--format", "json", "--exact", "passes"},
       0},
  };
  for (const Case& c : cases) {
    for (const char* supervise : {"0", "1"}) {
      SCOPED_TRACE(std::string(c.golden) + " supervised=" + supervise);
      Env env = c.env;
      // TEST_SUPERVISE is set to "0" or "1" on top of the case's own settings, so every case runs
      // under both modes against one golden file.
      env["TEST_SUPERVISE"] = supervise;
      auto r = run_counted(c.args, env);
      EXPECT_EQ(r.exit_code, c.status);
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(compare_golden(c.golden, mask_times(r.out)), "");
    }
  }
}

}  // namespace
