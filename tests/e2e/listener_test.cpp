// Listeners: told the run's events beside every format, in process and supervised; an
// exception from one stops the run; the TAP example reporter writes its own format.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/golden.h"
#include "support/process.h"

namespace {

using test_support::fixture;
using test_support::mask_times;
using test_support::read_file;
using test_support::run;
using test_support::TempDir;
using Env = std::map<std::string, std::string>;

const std::vector<std::string> kUnstable = {"-Z", "unstable-options"};

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// The same events, in the same order, whatever the format and wherever the checks run.
TEST(Listener, SeesTheRunBesideEveryFormat) {
  const std::vector<std::string> base = {"--test-threads", "1", "--skip", "unrelated"};
  const std::vector<std::vector<std::string>> formats = {
      {}, {"-q"}, with(kUnstable, {"--format", "json"}), with(kUnstable, {"--format", "junit"})};
  for (const char* supervise : {"0", "1"}) {
    for (const std::vector<std::string>& format : formats) {
      TempDir dir;
      const Env env = {{"LISTENER_LOG", dir.file("events.log")},
                       {"TEST_ALLOW_UNSTABLE", "1"},
                       {"TEST_SUPERVISE", supervise}};
      auto r = run(fixture("listener"), {.args = with(base, format), .env = env});
      const std::string what = std::string("TEST_SUPERVISE=") + supervise + " " +
                               (format.empty() ? "pretty" : format.back());
      EXPECT_EQ(r.exit_code, 101) << what << "\n" << r.err;
      EXPECT_EQ(r.err, "") << what;
      EXPECT_NE(r.out.find("prints_then_fails"), std::string::npos) << what;
      SCOPED_TRACE(what);
      EXPECT_GOLDEN("suites/listener_events.txt", mask_times(read_file(dir.file("events.log"))));
    }
  }
}

TEST(Listener, ShuffledRunTellsItsSeed) {
  TempDir dir;
  auto r = run(fixture("listener"),
               {.args = with(kUnstable, {"--shuffle-seed", "7", "--test-threads", "1"}),
                .env = {{"LISTENER_LOG", dir.file("events.log")}, {"TEST_ALLOW_UNSTABLE", "1"}}});
  EXPECT_EQ(r.exit_code, 101) << r.err;
  EXPECT_GOLDEN("suites/listener_shuffled.txt", mask_times(read_file(dir.file("events.log"))));
}

TEST(Listener, ExceptionStopsTheRunWithOneLine) {
  struct Case {
    const char* hook;
    const char* supervise;
    const char* told_as;
  };
  const Case cases[] = {
      {"constructor", "0", "its constructor"},   {"on_run_start", "0", "on_run_start"},
      {"on_check_start", "0", "on_check_start"}, {"on_check_end", "0", "on_check_end"},
      {"on_run_end", "0", "on_run_end"},         {"on_check_end", "1", "on_check_end"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    auto r = run(fixture("listener"), {.args = {"--test-threads", "1"},
                                       .env = {{"LISTENER_LOG", dir.file("events.log")},
                                               {"LISTENER_THROW", c.hook},
                                               {"TEST_SUPERVISE", c.supervise}}});
    EXPECT_EQ(r.exit_code, 101) << c.hook;
    EXPECT_EQ(r.err, "error: listener EventLog threw from " + std::string(c.told_as) +
                         ": std::runtime_error: the log is full\n")
        << c.hook;
    // Nothing is reported once the listener has failed: the first check's end is the last
    // line of the report when on_check_end throws.
    if (std::string(c.hook) == "constructor") {
      EXPECT_EQ(r.out, "");
    }
    if (std::string(c.hook) == "on_check_end") {
      EXPECT_EQ(r.out, "\nrunning 5 tests\ntest adds ... ok\n") << c.supervise;
    }
  }
}

// The example reporter (examples/basic/tap_reporter.cpp) over the example's checks and one
// that fails; the console report beside it is the usual one.
TEST(Listener, TapExampleWritesTap) {
  TempDir dir;
  auto r = run(fixture("tap"),
               {.args = {"--test-threads", "1"}, .env = {{"TAP_FILE", dir.file("checks.tap")}}});
  EXPECT_EQ(r.exit_code, 101) << r.err;
  EXPECT_NE(r.out.find("test counts_letters ... FAILED\n"), std::string::npos) << r.out;
  EXPECT_GOLDEN("suites/listener_example_tap.txt", mask_times(read_file(dir.file("checks.tap"))));
}

}  // namespace
