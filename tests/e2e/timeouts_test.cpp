// A check's own time limit: in this process a check that ends past it fails with its time and
// the limit; supervised, the worker is stopped at the limit and only that check is blamed.
#include <gtest/gtest.h>

#include <regex>

#include "support/golden.h"
#include "support/process.h"

namespace {

using test_support::fixture;
using test_support::mask_times;
using test_support::run;
using test_support::TempDir;

// The time a check took is never the same twice.
std::string mask_took(const std::string& text) {
  static const std::regex took("took [0-9]+ ms");
  return std::regex_replace(mask_times(text), took, "took <MS> ms");
}

TEST(Timeouts, InProcessACheckThatEndsPastItsLimitFailsWithItsTimeAndTheLimit) {
  auto r = run(fixture("timeouts"), {.args = {"--test-threads", "1", "--exact",
                                              "ends_past_its_limit", "ends_within_its_limit"}});
  EXPECT_EQ(r.exit_code, 101);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(mask_took(r.out),
            "\nrunning 2 tests\ntest ends_past_its_limit ... FAILED\n"
            "test ends_within_its_limit ... ok\n\nfailures:\n\n"
            "---- ends_past_its_limit stdout ----\nstill going\n"
            "note: took <MS> ms, longer than its timeout of 1 ms\n\nfailures:\n"
            "    ends_past_its_limit\n\ntest result: FAILED. 1 passed; 1 failed; 0 ignored; "
            "0 measured; 2 filtered out; finished in <TIME>s\n\n");
}

TEST(Timeouts, SupervisedTheWorkerIsStoppedAtTheLimitAndTheCheckBesideItRunsAgain) {
  // The hanging check waits until the other one runs, which blocks too the first time: only
  // the limit ends them, and the one beside it passes when run again.
  for (const char* format : {"pretty", "json"}) {
    SCOPED_TRACE(format);
    TempDir markers;
    auto r = run(fixture("timeouts"),
                 {.args = {"-Z", "unstable-options", "--format", format, "--test-threads", "2",
                           "--exact", "hangs_past_its_limit", "runs_beside_the_hang"},
                  .env = {{"TEST_ALLOW_UNSTABLE", "1"},
                          {"TEST_SUPERVISE", "1"},
                          {"TIMEOUTS_DIR", markers.path()}}});
    EXPECT_EQ(r.exit_code, 101);
    EXPECT_EQ(r.err, "");
    if (std::string(format) == "pretty") {
      EXPECT_EQ(mask_times(r.out),
                "\nrunning 2 tests\ntest hangs_past_its_limit ... FAILED\n"
                "test runs_beside_the_hang ... ok\n\nfailures:\n\n"
                "---- hangs_past_its_limit stdout ----\n"
                "note: killed at its timeout of 200 ms\n\nfailures:\n    hangs_past_its_limit\n\n"
                "test result: FAILED. 1 passed; 1 failed; 0 ignored; 0 measured; 2 filtered out; "
                "finished in <TIME>s\n\n");
    } else {
      EXPECT_NE(r.out.find("{ \"type\": \"test\", \"name\": \"hangs_past_its_limit\", \"event\": "
                           "\"failed\", \"message\": \"killed at its timeout of 200 ms\" }\n"),
                std::string::npos)
          << r.out;
      EXPECT_NE(r.out.find("{ \"type\": \"test\", \"name\": \"runs_beside_the_hang\", \"event\": "
                           "\"ok\" }\n"),
                std::string::npos)
          << r.out;
    }
  }
}

}  // namespace
