// A sanitizer report that ends the process names the check behind it: in process after the
// sanitizer's own report, supervised as the check's failure with the report as its output.
// Only the sanitizer builds have the fixtures: the address and undefined-behaviour sanitizers'
// (asan preset) and the thread sanitizer's (tsan preset).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "core/sanitized_build.h"
#include "support/golden.h"
#include "support/process.h"

#if RUNNER_ADDRESS_SANITIZER
#define SANITIZER_REPORTS_FIXTURE "sanitizer_reports"
#elif RUNNER_THREAD_SANITIZER
#define SANITIZER_REPORTS_FIXTURE "data_races"
#endif

#if defined(SANITIZER_REPORTS_FIXTURE)

namespace {

using test_support::fixture;
using test_support::mask_times;
using test_support::run;

const std::string kFixture = SANITIZER_REPORTS_FIXTURE;

// The line of the fixture marked "report: {what}".
std::string report_line(const std::string& what) {
  std::ifstream source(std::string(SOURCE_ROOT) + "/tests/fixtures/" + kFixture + "/checks.cpp");
  std::string line;
  for (int number = 1; std::getline(source, line); ++number) {
    if (line.ends_with("// report: " + what)) return std::to_string(number);
  }
  ADD_FAILURE() << "no line marked " << what;
  return "";
}

struct Case {
  const char* check;
  std::string report;   // a line of the sanitizer's own report
  std::string summary;  // the beginning of its summary line, where it writes one
};

// What the fixture of this build holds: its checks that trigger a report, the setting that makes
// its sanitizer end the process, the status that the sanitizer ends it with, and its tally.
struct Suite {
  std::vector<Case> cases;
  std::map<std::string, std::string> env;
  int status;
  std::string tally;
};

Suite suite() {
  const std::string source = "<SRC>/tests/fixtures/" + kFixture + "/checks.cpp:";
  if (kFixture == "data_races") {
    return {{{"races_with_its_thread", "WARNING: ThreadSanitizer: data race",
              "ThreadSanitizer: data race " + source + report_line("race")}},
            {{"TSAN_OPTIONS", "halt_on_error=1"}},
            66,
            "2 passed; 1 failed;"};
  }
  return {
      {{"overflows_a_heap_buffer", "ERROR: AddressSanitizer: heap-buffer-overflow",
        "AddressSanitizer: heap-buffer-overflow " + source + report_line("heap")},
       {"overflows_a_signed_int",
        source + report_line("overflow") + ":[0-9]+: runtime error: signed integer overflow", ""}},
      {},
      1,
      "2 passed; 2 failed;"};
}

std::string named(const Case& c) {
  return std::string("fatal error: test '") + c.check + "' triggered a sanitizer report\n" +
         (c.summary.empty() ? "" : "  " + c.summary);
}

std::size_t find_pattern(const std::string& text, const std::string& pattern) {
  std::smatch found;
  if (!std::regex_search(text, found, std::regex(pattern))) return std::string::npos;
  return static_cast<std::size_t>(found.position(0));
}

TEST(SanitizerReports, InProcessTheReportIsFollowedByTheCheckThatTriggeredIt) {
  const Suite s = suite();
  for (const Case& c : s.cases) {
    SCOPED_TRACE(c.check);
    auto r = run(fixture(kFixture), {.args = {"--exact", c.check}, .env = s.env});
    EXPECT_EQ(r.exit_code, s.status);
    const std::string err = mask_times(r.err);
    const std::size_t report = find_pattern(err, c.report);
    const std::size_t line = err.find("\n" + named(c));
    EXPECT_NE(report, std::string::npos) << err;
    EXPECT_NE(line, std::string::npos) << err;
    EXPECT_LT(report, line) << err;
  }
}

TEST(SanitizerReports, SupervisedTheCheckFailsWithTheReportAsItsOutputAndTheRunGoesOn) {
  const Suite s = suite();
  std::map<std::string, std::string> env = s.env;
  env["TEST_SUPERVISE"] = "1";
  auto r = run(fixture(kFixture), {.args = {"--test-threads", "1"}, .env = env});
  EXPECT_EQ(r.exit_code, 101);
  const std::string out = mask_times(r.out);
  const std::string err = mask_times(r.err);
  const std::string status = "note: process exited with status " + std::to_string(s.status) + "\n";
  for (const Case& c : s.cases) {
    SCOPED_TRACE(c.check);
    const std::size_t block = out.find(std::string("---- ") + c.check + " stdout ----\n");
    ASSERT_NE(block, std::string::npos) << out;
    // Up to the next block, with the line that ends this one.
    const std::size_t next = out.find("\n---- ", block);
    const std::string in_block =
        out.substr(block, next == std::string::npos ? std::string::npos : next + 1 - block);
    const std::size_t report = find_pattern(in_block, c.report);
    const std::size_t line = in_block.find(named(c));
    EXPECT_NE(report, std::string::npos) << out;
    EXPECT_NE(line, std::string::npos) << out;
    EXPECT_LT(report, line) << out;
    EXPECT_NE(in_block.find(status, line), std::string::npos) << out;
    EXPECT_EQ(find_pattern(err, c.report), std::string::npos) << err;
  }
  EXPECT_NE(out.find("test result: FAILED. " + s.tally), std::string::npos) << out;
}

}  // namespace

#endif
