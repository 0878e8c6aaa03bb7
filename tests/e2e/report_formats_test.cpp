// Every report format over the outcomes fixture, byte for byte apart from times, thread ids and
// the checkout path; machine-read formats are also handed to real parsers.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "support/golden.h"
#include "support/process.h"

namespace {

using test_support::fixture;
using test_support::mask_times;
using test_support::pipe_to;
using test_support::run;

test_support::RunResult run_outcomes(std::vector<std::string> extra) {
  std::vector<std::string> args = {"-Z", "unstable-options", "--ensure-time", "--test-threads",
                                   "1"};
  args.insert(args.end(), extra.begin(), extra.end());
  return run(fixture("outcomes"),
             {.args = args, .env = {{"TEST_ALLOW_UNSTABLE", "1"}, {"TEST_TIME_UNIT", "100,200"}}});
}

// The outcomes fixture has failing checks, so 101 is the runner's failing exit status here; stderr
// stays empty because every outcome, time warnings included, goes to standard output.
TEST(ReportFormats, PrettyWithEveryOutcome) {
  auto r = run_outcomes({});
  EXPECT_EQ(r.exit_code, 101);
  EXPECT_EQ(r.err, "");
  EXPECT_GOLDEN("formats/pretty.txt", mask_times(r.out));
}

// Only checks matching the filter "pass" run, without --ensure-time or TEST_TIME_UNIT, so no time
// limit can turn a passing check into a failure and the run exits 0.
TEST(ReportFormats, PrettyShowOutputWithoutTimeLimits) {
  auto r = run(fixture("outcomes"), {.args = {"--show-output", "--test-threads", "1", "pass"}});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_GOLDEN("formats/pretty_show_output.txt", mask_times(r.out));
}

TEST(ReportFormats, Terse) {
  auto r = run_outcomes({"--format", "terse"});
  EXPECT_EQ(r.exit_code, 101);
  EXPECT_GOLDEN("formats/terse.txt", mask_times(r.out));
}

// The Python script counts lines as well as parsing each one, so the json format must emit exactly
// 20 separate JSON documents for this fixture; a golden file updated with an extra or merged line
// still fails here.
TEST(ReportFormats, JsonLinesAreValidJson) {
  auto r = run_outcomes({"--format", "json"});
  EXPECT_EQ(r.exit_code, 101);
  EXPECT_GOLDEN("formats/json.txt", mask_times(r.out));
  EXPECT_EQ(pipe_to("python3 -c 'import json,sys\n"
                    "data=sys.stdin.buffer.read().decode(\"utf-8\")\n"
                    "lines=data.splitlines()\n"
                    "assert len(lines)==20, len(lines)\n"
                    "[json.loads(l) for l in lines]'",
                    r.out),
            0);
}

// xmllint returns 0 only for a well-formed document, which the byte-for-byte golden comparison
// alone cannot prove.
TEST(ReportFormats, JunitDocumentIsWellFormed) {
  auto r = run_outcomes({"--format", "junit"});
  EXPECT_EQ(r.exit_code, 101);
  EXPECT_GOLDEN("formats/junit.txt", mask_times(r.out));
  EXPECT_EQ(pipe_to("xmllint --noout -", r.out), 0);
}

// Listing runs no check, so the fixture's failing checks leave the exit status at 0 in every
// format; each format is compared against its own golden file, list_<format>.txt.
TEST(ReportFormats, ListingInEveryFormat) {
  for (const char* format : {"pretty", "terse", "json", "junit"}) {
    auto r = run(fixture("outcomes"), {.args = {"-Z", "unstable-options", "--list", "--format",
                                                format},
                                       .env = {{"TEST_ALLOW_UNSTABLE", "1"}}});
    EXPECT_EQ(r.exit_code, 0) << format;
    EXPECT_GOLDEN(std::string("formats/list_") + format + ".txt", mask_times(r.out));
  }
}

}  // namespace
