// A sanitizer report that ends the process names the check behind it: in process after the
// sanitizer's own report, supervised as the check's failure with the report as its output.
// Only the asan preset builds the fixture (address and undefined-behaviour sanitizers).
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/golden.h"
#include "support/process.h"

#if defined(__SANITIZE_ADDRESS__)

namespace {

using test_support::fixture;
using test_support::mask_times;
using test_support::run;

// The line of the fixture marked "report: {what}".
std::string report_line(const std::string& what) {
  std::ifstream source(std::string(SOURCE_ROOT) + "/tests/fixtures/sanitizer_reports/checks.cpp");
  std::string line;
  for (int number = 1; std::getline(source, line); ++number) {
    if (line.ends_with("// report: " + what)) return std::to_string(number);
  }
  ADD_FAILURE() << "no line marked " << what;
  return "";
}

struct Case {
  const char* check;
  std::string report;  // a line of the sanitizer's own report
  std::string summary;  // the beginning of its summary line
};

std::vector<Case> cases() {
  const std::string source = "<SRC>/tests/fixtures/sanitizer_reports/checks.cpp:";
  return {
      {"overflows_a_heap_buffer", "ERROR: AddressSanitizer: heap-buffer-overflow",
       "AddressSanitizer: heap-buffer-overflow " + source + report_line("heap")},
      {"overflows_a_signed_int", "runtime error: signed integer overflow",
       "UndefinedBehaviorSanitizer: undefined-behavior " + source + report_line("overflow")},
  };
}

std::string named(const char* check) {
  return std::string("fatal error: test '") + check + "' triggered a sanitizer report\n  ";
}

TEST(SanitizerReports, InProcessTheReportIsFollowedByTheCheckThatTriggeredIt) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.check);
    auto r = run(fixture("sanitizer_reports"), {.args = {"--exact", c.check}});
    EXPECT_NE(r.exit_code, 0);
    const std::string err = mask_times(r.err);
    const std::size_t report = err.find(c.report);
    const std::size_t line = err.find("\n" + named(c.check) + c.summary);
    EXPECT_NE(report, std::string::npos) << err;
    EXPECT_NE(line, std::string::npos) << err;
    EXPECT_LT(report, line) << err;
  }
}

TEST(SanitizerReports, SupervisedTheCheckFailsWithTheReportAsItsOutputAndTheRunGoesOn) {
  auto r = run(fixture("sanitizer_reports"),
               {.args = {"--test-threads", "1"}, .env = {{"TEST_SUPERVISE", "1"}}});
  EXPECT_EQ(r.exit_code, 101);
  const std::string out = mask_times(r.out);
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.check);
    const std::size_t block = out.find(std::string("---- ") + c.check + " stdout ----\n");
    const std::size_t report = out.find(c.report, block);
    const std::size_t line = out.find(named(c.check) + c.summary, block);
    EXPECT_NE(block, std::string::npos) << out;
    EXPECT_NE(report, std::string::npos) << out;
    EXPECT_NE(line, std::string::npos) << out;
    EXPECT_LT(report, line) << out;
    EXPECT_EQ(r.err.find(c.report), std::string::npos) << r.err;
  }
  EXPECT_NE(out.find("test result: FAILED. 2 passed; 2 failed;"), std::string::npos) << out;
}

}  // namespace

#endif
