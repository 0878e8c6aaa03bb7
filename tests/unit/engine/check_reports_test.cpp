#include "engine/run/check_reports.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_launcher.h"

namespace runner {
namespace {

using testing::check_named;
using testing::describe;

struct Lines {
  std::vector<std::string> lines;
  EventHandler handler() {
    return [this](RunEvent event) {
      lines.push_back(describe(event));
      return IoResult();
    };
  }
};

FinishedTest record(const TestCase& check, std::size_t id, TestOutcome outcome) {
  return FinishedTest{id, check.descriptor, std::move(outcome), std::nullopt, "", {}};
}

// A check started again (after its worker died) is announced once; one reported without a start
// (failed by whoever saw it die) is announced first; the warning is given once.
TEST(CheckReports, EachStartAndWarningIsToldOnce) {
  const TestCase a = check_named("a");
  const TestCase b = check_named("b");
  Lines seen;
  RunOptions options;
  CheckReports reports(options, seen.handler(), 2);
  ASSERT_TRUE(reports.started(a.descriptor, 0).ok());
  ASSERT_TRUE(reports.timed_out(a.descriptor, 0).ok());
  ASSERT_TRUE(reports.started(a.descriptor, 0).ok());
  ASSERT_TRUE(reports.timed_out(a.descriptor, 0).ok());
  EXPECT_TRUE(reports.announced(0));
  EXPECT_FALSE(reports.announced(1));
  IoValue<bool> go_on = reports.finished(record(b, 1, TestOutcome::failed_with("died")));
  ASSERT_TRUE(go_on.ok());
  EXPECT_TRUE(go_on.value());
  go_on = reports.finished(record(a, 0, TestOutcome::passed()));
  ASSERT_TRUE(go_on.ok());
  EXPECT_TRUE(go_on.value());
  EXPECT_EQ(seen.lines, (std::vector<std::string>{"started a", "timed_out a", "started b",
                                                  "finished b failed: died", "finished a passed"}));
}

// Fail-fast stops at a failure, never at a pass or an ignored check.
TEST(CheckReports, FailFastStopsAtTheFirstFailure) {
  const TestCase a = check_named("a");
  struct Case {
    bool fail_fast;
    TestOutcome outcome;
    bool go_on;
  };
  const Case cases[] = {
      {false, TestOutcome::failed(), true},
      {true, TestOutcome::passed(), true},
      {true, TestOutcome::ignored(), true},
      {true, TestOutcome::failed(), false},
      {true, TestOutcome::failed_with("boom"), false},
  };
  for (const Case& c : cases) {
    Lines seen;
    RunOptions options;
    options.fail_fast = c.fail_fast;
    CheckReports reports(options, seen.handler(), 1);
    IoValue<bool> go_on = reports.finished(record(a, 0, c.outcome));
    ASSERT_TRUE(go_on.ok());
    EXPECT_EQ(go_on.value(), c.go_on) << seen.lines.back();
    EXPECT_EQ(seen.lines.size(), 2u);
  }
}

// The checks still running when the run stops are reported in the order they started.
TEST(CheckReports, UnfinishedChecksInStartOrder) {
  const TestCase a = check_named("a");
  const TestCase b = check_named("b");
  Lines seen;
  RunOptions options;
  CheckReports reports(options, seen.handler(), 2);
  const auto now = std::chrono::steady_clock::now();
  std::vector<RunningCheck> running;
  running.push_back({now, UnfinishedCheck{1, b.descriptor, {}, {}, {}}});
  running.push_back({now - std::chrono::seconds(1), UnfinishedCheck{0, a.descriptor, {}, {}, {}}});
  ASSERT_TRUE(reports.unfinished(std::move(running), now, "interrupted").ok());
  EXPECT_EQ(seen.lines, (std::vector<std::string>{"finished a failed: interrupted",
                                                  "finished b failed: interrupted"}));
}

}  // namespace
}  // namespace runner
