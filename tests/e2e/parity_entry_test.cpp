// The parity executable end to end: its reports, listing, help and exit statuses, and the paths
// where standard output is unusable.
#include <gtest/gtest.h>

#include <regex>

#include "support/golden.h"
#include "support/process.h"

namespace {

using test_support::mask_times;
using test_support::parity_exe;
using test_support::run;
using test_support::StdoutMode;

// The two check names as the parity executable reports them; the single-thread, listing and
// log-file expectations all put kLabel before kEnum, which is the registry order.
const std::string kLabel = "attack_height_label_table_matches_ace";
const std::string kEnum = "attack_height_matches_ace_enum";

// Builds the whole pretty report, after mask_times, for a run in which both checks pass in the
// given order and none is filtered out.
std::string clean_run(const std::string& first, const std::string& second) {
  return "\nrunning 2 tests\ntest " + first + " ... ok\ntest " + second +
         " ... ok\n\ntest result: ok. 2 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out; "
         "finished in <TIME>s\n\n";
}

TEST(ParityRun, OneThreadRunsInRegistryOrder) {
  auto r = run(parity_exe(), {.args = {"--test-threads", "1"}});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(mask_times(r.out), clean_run(kLabel, kEnum));
  EXPECT_EQ(r.err, "");
}

TEST(ParityRun, ParallelRunReportsBothInFinishingOrder) {
  // The casts give the braced list one element type, so the loop variable deduces as const char*;
  // nullptr leaves the arguments empty, which tests the default thread count.
  for (const char* threads : {static_cast<const char*>("2"), static_cast<const char*>(nullptr)}) {
    test_support::RunOptions o;
    if (threads) o.args = {"--test-threads", threads};
    auto r = run(parity_exe(), o);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::string out = mask_times(r.out);
    // With more than one thread the finishing order is not fixed, so either order of the two
    // result lines is accepted.
    EXPECT_TRUE(out == clean_run(kLabel, kEnum) || out == clean_run(kEnum, kLabel)) << out;
  }
}

TEST(ParityRun, ThreadsSettingFromEnvironment) {
  auto r = run(parity_exe(), {.env = {{"TEST_THREADS", "1"}}});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(mask_times(r.out), clean_run(kLabel, kEnum));

  // A zero thread count is rejected before any report is written: standard output stays empty and
  // the status is 101.
  auto bad = run(parity_exe(), {.env = {{"TEST_THREADS", "0"}}});
  EXPECT_EQ(bad.exit_code, 101);
  EXPECT_EQ(bad.out, "");
  EXPECT_NE(bad.err.find("TEST_THREADS is `0`, should be a positive integer."), std::string::npos)
      << bad.err;
}

TEST(ParityRun, FilterAndSeedChooseChecksAndOrder) {
  // A bare argument is a substring filter: "enum" occurs only in kEnum, so the summary counts 1
  // filtered out.
  auto r = run(parity_exe(), {.args = {"enum"}});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(mask_times(r.out),
            "\nrunning 1 test\ntest " + kEnum +
                " ... ok\n\ntest result: ok. 1 passed; 0 failed; 0 ignored; 0 measured; 1 filtered "
                "out; finished in <TIME>s\n\n");

  // A filter that matches nothing is not an error: the run reports 0 tests, all 2 filtered out,
  // and the status is 0.
  auto none = run(parity_exe(), {.args = {"zzz"}});
  EXPECT_EQ(none.exit_code, 0);
  EXPECT_EQ(mask_times(none.out),
            "\nrunning 0 tests\n\ntest result: ok. 0 passed; 0 failed; 0 ignored; 0 measured; 2 "
            "filtered out; finished in <TIME>s\n\n");

  // The shuffle seed is accepted only with -Z unstable-options and TEST_ALLOW_UNSTABLE set to 1;
  // seed 1 at one thread runs kEnum first, and the header names the seed.
  auto seeded =
      run(parity_exe(),
          {.args = {"-Z", "unstable-options", "--shuffle-seed", "1", "--test-threads", "1"},
           .env = {{"TEST_ALLOW_UNSTABLE", "1"}}});
  EXPECT_EQ(seeded.exit_code, 0) << seeded.err;
  EXPECT_EQ(mask_times(seeded.out),
            "\nrunning 2 tests (shuffle seed: 1)\ntest " + kEnum + " ... ok\ntest " + kLabel +
                " ... ok\n\ntest result: ok. 2 passed; 0 failed; 0 ignored; 0 measured; 0 "
                "filtered out; finished in <TIME>s\n\n");
}

TEST(ParityRun, ListingHelpAndOptionErrors) {
  auto list = run(parity_exe(), {.args = {"--list"}});
  EXPECT_EQ(list.exit_code, 0);
  // Each listed entry is "name: test" in registry order, followed by a blank line and the totals.
  EXPECT_EQ(list.out, kLabel + ": test\n" + kEnum + ": test\n\n2 tests, 0 benchmarks\n");

  auto help = run(parity_exe(), {.args = {"--help"}, .argv0 = "./attack_height_parity"});
  EXPECT_EQ(help.exit_code, 0);
  // The usage line takes the program name from argv0; rfind at position 0 tests only that the help
  // text begins with this prefix.
  EXPECT_EQ(help.out.rfind("Usage: ./attack_height_parity [OPTIONS] [FILTERS...]\n\nOptions:\n", 0),
            0u);
  EXPECT_EQ(help.err, "");

  auto bogus = run(parity_exe(), {.args = {"--bogus"}});
  EXPECT_EQ(bogus.exit_code, 101);
  EXPECT_EQ(bogus.out, "");
  // The unknown option is named without its leading dashes, and nothing reaches standard output.
  EXPECT_EQ(bogus.err, "error: Unrecognized option: 'bogus'\n");
}

TEST(ParityRun, UnusableStandardOutput) {
  // Closed descriptor: /dev/null takes its place and the run succeeds silently.
  auto closed = run(parity_exe(), {.stdout_mode = StdoutMode::closed});
  EXPECT_EQ(closed.exit_code, 0) << closed.err;
  EXPECT_EQ(closed.err, "");

  // A pipe nobody reads: an output error, not death by signal.
  auto pipe = run(parity_exe(), {.stdout_mode = StdoutMode::closed_pipe});
  // A signal of 0 shows that the process was not killed by SIGPIPE but saw the write fail and
  // exited with 101.
  EXPECT_EQ(pipe.signal, 0);
  EXPECT_EQ(pipe.exit_code, 101);
  EXPECT_EQ(pipe.err,
            "error: io error when running tests: os error 32 (broken_pipe): \"Broken pipe\"\n");

  auto full = run(parity_exe(), {.stdout_mode = StdoutMode::dev_full});
  EXPECT_EQ(full.exit_code, 101);
  EXPECT_EQ(full.err,
            "error: io error when running tests: os error 28 (storage_full): \"No space left on "
            "device\"\n");

  // When listing fails to write, the error says "listing" rather than "running".
  auto list_full = run(parity_exe(), {.args = {"--list"}, .stdout_mode = StdoutMode::dev_full});
  EXPECT_EQ(list_full.exit_code, 101);
  EXPECT_EQ(list_full.err,
            "error: io error when listing tests: os error 28 (storage_full): \"No space left on "
            "device\"\n");
}

TEST(ParityRun, MalformedTimeSettingStopsBeforeAnyReport) {
  // TEST_TIME_UNIT must hold two comma-separated numbers; "500" has one, so the main thread panics
  // while reading its settings, before the run header is printed.
  auto r = run(parity_exe(), {.args = {"-Z", "unstable-options", "--report-time"},
                              .env = {{"TEST_ALLOW_UNSTABLE", ""}, {"TEST_TIME_UNIT", "500"}}});
  EXPECT_EQ(r.exit_code, 101);
  EXPECT_EQ(r.out, "");
  std::regex report(
      "\nthread 'main' \\([0-9]+\\) panicked at [^\n]+:[0-9]+:[0-9]+:\n"
      "Duration variable TEST_TIME_UNIT expected to have 2 numbers separated by comma, but got "
      "500\n"
      "note: run with `TEST_BACKTRACE=1` environment variable to display a backtrace\n");
  // regex_match must cover all of standard error, so no text may come before or after the panic
  // report.
  EXPECT_TRUE(std::regex_match(r.err, report)) << r.err;
}

TEST(ParityRun, ReportTimeShowsEachCheckTime) {
  auto r =
      run(parity_exe(), {.args = {"-Z", "unstable-options", "--report-time", "--test-threads", "1"},
                         .env = {{"TEST_ALLOW_UNSTABLE", "1"}}});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // With --report-time each result line gains the check's time in angle brackets, which mask_times
  // turns into <<TIME>s>.
  EXPECT_EQ(mask_times(r.out),
            "\nrunning 2 tests\ntest " + kLabel + " ... ok <<TIME>s>\ntest " + kEnum +
                " ... ok <<TIME>s>\n\ntest result: ok. 2 passed; 0 failed; 0 ignored; 0 measured; "
                "0 filtered out; finished in <TIME>s\n\n");
}

TEST(ParityEntry, NonUtf8ArgumentEndsWith101AndRunsNothing) {
  // Wherever it stands, even where a listing or help would otherwise end the process with 0.
  const std::vector<std::string> cases[] = {
      {"\xff\xfe"},
      {"--list", "\xff\xfe"},
      {"--help", "\xff\xfe"},
      {"--skip", "\xff\xfe"},
      {"ace", "--test-threads", "1", "\xff\xfe"},
  };
  // In the C++ source the doubled backslashes become a regex for a literal backslash, so the panic
  // message must quote the argument escaped as "\xff\xfe".
  const std::regex report(
      "\nthread 'main' \\([0-9]+\\) panicked at [^\n]+:[0-9]+:[0-9]+:\n"
      "[^\n]*\"\\\\xff\\\\xfe\"[^\n]*\n"
      "note: run with `TEST_BACKTRACE=1` environment variable to display a backtrace\n");
  for (const auto& args : cases) {
    auto r = run(parity_exe(), {.args = args});
    // args[0] is added to each message to show which case failed.
    EXPECT_EQ(r.exit_code, 101) << args[0];
    EXPECT_EQ(r.out, "") << args[0];
    EXPECT_TRUE(std::regex_match(r.err, report)) << args[0] << "\n" << r.err;
  }
}

TEST(ParityEntry, ClosedStandardDescriptorsAreReplacedByTheNullDevice) {
  // Were descriptor 1 left closed, the log file would take it and receive the report.
  test_support::TempDir dir;
  const std::string log = dir.file("run.log");
  auto r = run(parity_exe(), {.args = {"--test-threads", "1", "--logfile", log},
                              .stdout_mode = StdoutMode::closed,
                              .close_stdin = true});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // The deprecation warning ends without a newline; here only standard input and output are
  // closed, so it still reaches standard error.
  EXPECT_EQ(r.err, "warning: `--logfile` is deprecated");
  // In the log file each passing check is one "ok name" line, in run order.
  EXPECT_EQ(test_support::read_file(log), "ok " + kLabel + "\nok " + kEnum + "\n");

  auto listed = run(parity_exe(), {.args = {"--list", "--logfile", log},
                                   .stdout_mode = StdoutMode::closed,
                                   .close_stderr = true});
  EXPECT_EQ(listed.exit_code, 0);
  // The log holds only the listing's lines, so the listing run replaced the file's earlier
  // contents rather than adding to them.
  EXPECT_EQ(test_support::read_file(log), "test " + kLabel + "\ntest " + kEnum + "\n");

  // The exit status stays that of the run: a failing suite with nowhere to report still fails.
  auto failing = run(test_support::fixture("outcomes"),
                     {.args = {"fails_with_output"}, .stdout_mode = StdoutMode::closed});
  EXPECT_EQ(failing.exit_code, 101);
  EXPECT_EQ(failing.err, "");
}

}  // namespace
