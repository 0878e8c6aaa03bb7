// Supervised runs never report success when something failed: a thread that crashes, exits or
// fails after its check ended is blamed on that check, a forked helper cannot speak for the
// worker, a stopped worker's checks run again alone, and a death no check can be blamed for
// fails the run. Each case is checked in the pretty, JSON and JUnit formats.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "core/sanitized_build.h"
#include "support/golden.h"
#include "support/process.h"

namespace {

using test_support::fixture;
using test_support::mask_times;
using test_support::pipe_to;
using test_support::run;
using test_support::TempDir;

struct FaultCase {
  const char* label;
  std::vector<std::string> checks;
  const char* threads;
  std::string out;  // pretty format, times masked
  std::string err;
  std::size_t passed;
  std::size_t failed;
  std::size_t errors;  // faults no check's report carries
  std::map<std::string, std::string> messages;  // of the failed checks
};

test_support::RunResult run_case(const FaultCase& c, const std::vector<std::string>& format) {
  TempDir markers;
  std::vector<std::string> args = {"-Z", "unstable-options", "--test-threads", c.threads};
  args.insert(args.end(), format.begin(), format.end());
  args.push_back("--exact");
  args.insert(args.end(), c.checks.begin(), c.checks.end());
  return run(fixture("late_faults"), {.args = args,
                                      .env = {{"TEST_ALLOW_UNSTABLE", "1"},
                                              {"TEST_SUPERVISE", "1"},
                                              {"TEST_KILL_AFTER", "1"},
                                              {"LATE_FAULTS_DIR", markers.path()}}});
}

// A crash report without the lines that say where the crash happened.
std::string without_crash_sites(const std::string& text) {
  return std::regex_replace(text, std::regex("\n  (at|in|address) [^\n]*"), "");
}

std::string summary(std::size_t passed, std::size_t failed) {
  return "test result: FAILED. " + std::to_string(passed) + " passed; " + std::to_string(failed) +
         " failed; 0 ignored; 0 measured; 9 filtered out; finished in <TIME>s\n\n";
}

TEST(SuperviseFaults, EveryFaultFailsTheRunAndNamesTheCheckBehindIt) {
  const std::vector<FaultCase> cases = {
      {"a started thread crashes after its check passed",
       {"a_crashes_later", "b_gives_the_go"},
       "1",
       "\nrunning 2 tests\ntest a_crashes_later ... ok\ntest b_gives_the_go ... ok\n\n" +
           summary(2, 0),
       "\nfatal error: test 'a_crashes_later' crashed on a thread it started: SIGSEGV (invalid "
       "memory reference)\n"
       "note: process crashed: signal 11 (SIGSEGV), after the test had been reported\n",
       2, 0, 1, {}},
      {"a started thread calls exit(3) after its check passed",
       {"a_exits_later", "b_gives_the_go"},
       "1",
       "\nrunning 2 tests\ntest a_exits_later ... ok\ntest b_gives_the_go ... ok\n\n" +
           summary(2, 0),
       "\nfatal error: test 'a_exits_later' called exit(3) on a thread it started\n"
       "note: process exited with status 101, after the test had been reported\n",
       2, 0, 1, {}},
      {"a started thread fails an assertion after its check passed",
       {"a_fails_later", "b_gives_the_go"},
       "1",
       "\nrunning 2 tests\ntest a_fails_later ... ok\ntest b_gives_the_go ... ok\n\n" +
           summary(2, 0),
       "\nthread '<unnamed>' (<TID>) panicked at <SRC>/tests/fixtures/late_faults.cpp:88:5:\n"
       "assertion `1 + 1 == 3` failed\n  left: 2\n right: 3\n"
       "note: run with `TEST_BACKTRACE=1` environment variable to display a backtrace\n"
       "\nerror: test 'a_fails_later' failed after it had ended on a thread it started\n",
       2, 0, 1, {}},
      {"a forked helper calls exit(0), then another check crashes",
       {"c_forks_a_helper_that_exits", "d_crashes"},
       "1",
       "\nrunning 2 tests\ntest c_forks_a_helper_that_exits ... ok\ntest d_crashes ... "
       "FAILED\n\nfailures:\n\n---- d_crashes stdout ----\nbefore the crash\n\nfatal error: "
       "test 'd_crashes' crashed: SIGSEGV (invalid memory reference)\n"
       "note: process crashed: signal 11 (SIGSEGV)\n\nfailures:\n    d_crashes\n\n" +
           summary(1, 1),
       "",
       1, 1, 0, {{"d_crashes", "process crashed: signal 11 (SIGSEGV)"}}},
      {"a check stops its worker while another runs beside it",
       {"e_stops_its_process", "f_runs_beside_the_stop"},
       "2",
       "\nrunning 2 tests\ntest e_stops_its_process ... FAILED\ntest f_runs_beside_the_stop "
       "... ok\n\nfailures:\n\n---- e_stops_its_process stdout ----\nnote: killed after 1 s\n"
       "\nfailures:\n    e_stops_its_process\n\n" +
           summary(1, 1),
       "",
       1, 1, 0, {{"e_stops_its_process", "killed after 1 s"}}},
      {"a thread of no check crashes the worker while two checks run",
       {"g_runs_when_an_outsider_crashes", "h_runs_when_an_outsider_crashes"},
       "2",
       "\nrunning 2 tests\ntest g_runs_when_an_outsider_crashes ... ok\n"
       "test h_runs_when_an_outsider_crashes ... ok\n\n" +
           summary(2, 0),
       "\nerror: the worker process crashed: signal 11 (SIGSEGV) while tests "
       "'g_runs_when_an_outsider_crashes', 'h_runs_when_an_outsider_crashes' were running; "
       "alone, none of them did\n",
       2, 0, 1, {}},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.label);
    auto pretty = run_case(c, {});
    EXPECT_EQ(pretty.exit_code, 101);
    if (runner::kSanitizedBuild) {
      // A sanitizer's own handlers may report a crash and end the process their way: the run
      // must fail all the same.
      EXPECT_NE(pretty.out.find("\ntest result: FAILED. "), std::string::npos) << pretty.out;
      continue;
    }
    // Where a crash happened is looked up after the crash is told: a worker ended for its time
    // meanwhile (under load) tells it without (the crash sites test has that).
    EXPECT_EQ(without_crash_sites(mask_times(pretty.out)), c.out);
    EXPECT_EQ(without_crash_sites(mask_times(pretty.err)), c.err);

    auto json = run_case(c, {"--format", "json"});
    EXPECT_EQ(json.exit_code, 101);
    std::string expected_messages = "{";
    for (const auto& [name, message] : c.messages) {
      expected_messages += "\"" + name + "\": \"" + message + "\",";
    }
    expected_messages += "}";
    EXPECT_EQ(pipe_to("python3 -c 'import json,sys\n"
                      "events=[json.loads(l) for l in sys.stdin.read().splitlines()]\n"
                      "last=events[-1]\n"
                      "assert last[\"type\"]==\"suite\" and last[\"event\"]==\"failed\", last\n"
                      "assert (last[\"passed\"],last[\"failed\"])==(" +
                          std::to_string(c.passed) + "," + std::to_string(c.failed) +
                          "), last\n"
                          "msgs={e[\"name\"]:e.get(\"message\") for e in events "
                          "if e[\"type\"]==\"test\" and e[\"event\"]==\"failed\"}\n"
                          "assert msgs==" +
                          expected_messages + ", msgs'",
                      json.out),
              0)
        << json.out;

    auto junit = run_case(c, {"--format", "junit"});
    EXPECT_EQ(junit.exit_code, 101);
    EXPECT_EQ(pipe_to("xmllint --noout -", junit.out), 0) << junit.out;
    EXPECT_NE(junit.out.find("<testsuite name=\"test\" package=\"test\" id=\"0\" errors=\"" +
                             std::to_string(c.errors) + "\" failures=\"" +
                             std::to_string(c.failed) + "\" tests=\"2\""),
              std::string::npos)
        << junit.out;
  }
}

// A passing check's large output stays in the worker unless it is shown (a matter of cost, for
// the benchmarks); shown, it arrives whole, and not shown, nothing of it appears.
TEST(SuperviseFaults, APassingChecksLargeOutputIsShownWholeOrNotAtAll) {
  for (bool shown : {false, true}) {
    SCOPED_TRACE(shown ? "shown" : "not shown");
    std::vector<std::string> args = {"--exact", "prints_a_lot"};
    if (shown) args.push_back("--show-output");
    auto r = run(fixture("late_faults"), {.args = args, .env = {{"TEST_SUPERVISE", "1"}}});
    EXPECT_EQ(r.exit_code, 0);
    const std::string line(99, 'x');
    std::string expected = "\nrunning 1 test\ntest prints_a_lot ... ok\n";
    if (shown) {
      expected += "\nsuccesses:\n\n---- prints_a_lot stdout ----\n";
      for (int i = 0; i < 200'000; ++i) expected += line + "\n";
      expected += "\n\nsuccesses:\n    prints_a_lot\n";
    }
    // Only the summary has a time to mask: a pattern over megabytes would take long.
    const std::size_t summary_at = r.out.rfind("\ntest result: ");
    ASSERT_NE(summary_at, std::string::npos) << r.out.substr(0, 1000);
    EXPECT_TRUE(r.out.compare(0, summary_at, expected) == 0)
        << summary_at << " bytes against " << expected.size();
    EXPECT_EQ(mask_times(r.out.substr(summary_at)),
              "\ntest result: ok. 1 passed; 0 failed; 0 ignored; 0 measured; 10 filtered out; "
              "finished in <TIME>s\n\n");
  }
}

}  // namespace
