// TEST_BREAK_ON_FAILURE: a debugger stops at the first failure (not at an expected panic), and a
// run that no debugger traces is exactly the run without the setting.
#include <gtest/gtest.h>
#include <unistd.h>

#include "support/golden.h"
#include "support/process.h"

namespace {

using test_support::fixture;
using test_support::mask_times;
using test_support::run;

const char* const kGdb = "/usr/bin/gdb";

TEST(BreakOnFailure, WithoutADebuggerNothingChanges) {
  auto plain = run(fixture("break_on_failure"), {.args = {"--test-threads", "1"}});
  auto set = run(fixture("break_on_failure"),
                 {.args = {"--test-threads", "1"}, .env = {{"TEST_BREAK_ON_FAILURE", "1"}}});
  EXPECT_EQ(set.exit_code, 101);
  EXPECT_EQ(set.signal, 0);
  EXPECT_EQ(mask_times(set.out), mask_times(plain.out));
  EXPECT_EQ(set.err, plain.err);
}

// The debugger's backtrace at the stop: the failing check's own line is on it.
std::string stop_under_debugger(const std::string& setting) {
  std::map<std::string, std::string> env;
  if (!setting.empty()) env["TEST_BREAK_ON_FAILURE"] = setting;
  auto r = run(kGdb, {.args = {"--batch", "-nx", "-ex", "run", "-ex", "bt", "--args",
                               fixture("break_on_failure"), "--test-threads", "1"},
                      .env = env});
  return r.out + r.err;
}

TEST(BreakOnFailure, StopsAtTheFirstFailureUnderADebugger) {
  if (access(kGdb, X_OK) != 0) GTEST_SKIP() << "gdb is not installed";
  std::string stopped = stop_under_debugger("1");
  EXPECT_NE(stopped.find("SIGTRAP"), std::string::npos) << stopped;
  EXPECT_NE(stopped.find("b_compares_totals () at "), std::string::npos) << stopped;
  EXPECT_NE(stopped.find("break_on_failure.cpp:7"), std::string::npos) << stopped;

  for (const std::string& off : {std::string(), std::string("0")}) {
    std::string ran = stop_under_debugger(off);
    EXPECT_EQ(ran.find("SIGTRAP"), std::string::npos) << ran;
    EXPECT_NE(ran.find("exited with code 0145"), std::string::npos) << ran;
  }
}

}  // namespace
