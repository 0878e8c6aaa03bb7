// The run's log file: one line per result, its creation mode and truncation, the deprecation
// warning, and a path that cannot be created.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>

#include "support/golden.h"
#include "support/process.h"

namespace {

using test_support::fixture;
using test_support::mask_times;
using test_support::read_file;
using test_support::run;
using test_support::TempDir;

// Expected as the whole of standard error when the run succeeds and as the prefix of the error
// line when it fails, so it carries no line end of its own.
const std::string kWarning = "warning: `--logfile` is deprecated";

// Lines in result order (one thread, registry order); times only with time reporting.
std::string outcome_lines(const std::string& t) {
  // `t` goes after the name of every line whose check ran; ignored lines never take it. With `t` =
  // " <<TIME>s>" the passing line reads "ok passes <<TIME>s>" once times are masked.
  return "failed: test did not panic as expected at <SRC>/tests/fixtures/outcomes.cpp:17:1 "
         "expects_any_panic" +
         t +
         "\n"
         "failed: panic did not contain expected string\n"
         "      panic message: \"something else\"\n"
         " expected substring: \"expected text\" expects_other_message" +
         t +
         "\n"
         "failed fails_with_output" +
         t +
         "\n"
         "ignored ignored_plain\n"
         "ignored: needs \"the\" <server> ignored_with_reason\n"
         "ok passes" +
         t +
         "\n"
         "ok passes_printing" +
         t +
         "\n"
         "failed prints_markup_and_bytes" +
         t + "\n";
}

// The three cases differ only in time options, and only slow_check's outcome changes with them:
// under --ensure-time it becomes "failed (time limit exceeded)", so its line is given apart from
// outcome_lines.
TEST(LogFile, OneLinePerResultWithTheOutcomeText) {
  struct Case {
    const char* what;
    std::vector<std::string> options;
    std::string last_line;
    std::string time;
  };
  const Case cases[] = {
      {"no times", {}, "ok slow_check\n", ""},
      {"reported times", {"--report-time"}, "ok slow_check <<TIME>s>\n", " <<TIME>s>"},
      {"enforced limits",
       {"--ensure-time"},
       "failed (time limit exceeded) slow_check <<TIME>s>\n",
       " <<TIME>s>"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string log = dir.file("run.log");
    // An existing, longer file is truncated.
    test_support::write_file(log, std::string(4000, 'x') + "\n");
    // One thread keeps the lines in registry order, which lets the whole log be compared as one
    // string.
    std::vector<std::string> args = {"-Z", "unstable-options", "--test-threads",
                                     "1",  "--logfile",        log};
    args.insert(args.end(), c.options.begin(), c.options.end());
    auto r =
        run(fixture("outcomes"),
            {.args = args, .env = {{"TEST_ALLOW_UNSTABLE", "1"}, {"TEST_TIME_UNIT", "100,200"}}});
    // 101 in every case because the fixture holds failing checks whatever the time options.
    EXPECT_EQ(r.exit_code, 101) << c.what;
    EXPECT_EQ(r.err, kWarning) << c.what;
    EXPECT_EQ(mask_times(read_file(log)), outcome_lines(c.time) + c.last_line) << c.what;
    // The console report is the same as without a log file.
    EXPECT_EQ(r.out.find("deprecated"), std::string::npos);
  }
}

// Each mask gets a fresh directory, so the file is always created by the run and the mask applies.
// For example, 0666 & ~022 = 0644, 0666 & ~077 = 0600, and with mask 0 the mode stays 0666.
TEST(LogFile, CreatedWithMode0666LessTheMask) {
  for (unsigned mask : {0u, 022u, 077u}) {
    TempDir dir;
    const std::string log = dir.file("run.log");
    auto r =
        run(fixture("minimal"), {.args = {"--test-threads", "1", "--logfile", log}, .umask = mask});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, kWarning);
    struct stat st {};
    ASSERT_EQ(stat(log.c_str(), &st), 0);
    // Masking with 0777 drops the file-type bits from st_mode and keeps only the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << std::oct << mask;
    // An ignored check's line carries its reason between "ignored:" and the name.
    EXPECT_EQ(read_file(log),
              "ok adds_numbers\nok detects_overflow\n"
              "ignored: waiting for the new table not_ready\nok prints_a_line\n");
  }
}

TEST(LogFile, BenchmarkLineCarriesTheMeasurement) {
  TempDir dir;
  const std::string log = dir.file("bench.log");
  auto r = run(fixture("bench"), {.args = {"--bench", "--logfile", log, "adds"}});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::string text = read_file(log);
  // The measurement's format is left open: the log must be exactly one line holding at least one
  // digit before " adds".
  EXPECT_TRUE(std::regex_match(text, std::regex("[^\n]*[0-9][^\n]* adds\n"))) << text;
}

TEST(LogFile, UncreatablePathEndsWith101BeforeAnyReport) {
  TempDir dir;
  // The parent directories do not exist, so opening fails with "not found" rather than a
  // permission error.
  const std::string missing = dir.file("no/such/dir/run.log");
  for (const char* format : {"pretty", "terse", "json", "junit"}) {
    auto r = run(fixture("minimal"),
                 {.args = {"-Z", "unstable-options", "--format", format, "--logfile", missing},
                  .env = {{"TEST_ALLOW_UNSTABLE", "1"}}});
    EXPECT_EQ(r.exit_code, 101) << format;
    // Empty standard output in every format shows the error comes before any report header is
    // written.
    EXPECT_EQ(r.out, "") << format;
    EXPECT_EQ(r.err,
              kWarning +
                  "error: io error when running tests: os error 2 (not_found): \"No such file or "
                  "directory\" (--logfile \"" +
                  missing + "\")\n")
        << format;
  }
}

// A closed standard error is reopened on the null device at start-up, so a log file opened later
// cannot take its descriptor and receive panic reports or warnings.
TEST(LogFile, ClosedStandardErrorDoesNotLeakIntoTheLog) {
  // The log may hold only its one result line; panic text or the warning landing in it would fail
  // the comparison.
  TempDir dir;
  const std::string log = dir.file("run.log");
  auto r =
      run(fixture("outcomes"),
          {.args = {"--no-capture", "--test-threads", "1", "--logfile", log, "fails_with_output"},
           .close_stdin = true,
           .close_stderr = true});
  EXPECT_EQ(r.exit_code, 101);
  EXPECT_EQ(read_file(log), "failed fails_with_output\n");
}

}  // namespace
