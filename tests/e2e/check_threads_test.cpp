// Every check runs on a thread as the run's own threads are, whatever the check before it on
// the same processor slot did to its thread.
#include <gtest/gtest.h>

#include "support/golden.h"
#include "support/process.h"

namespace {

using test_support::fixture;
using test_support::mask_times;
using test_support::run;

TEST(CheckThreads, NoCheckInheritsWhatTheCheckBeforeItDidToItsThread) {
  for (const char* threads : {"1", "2", "3"}) {
    auto r = run(fixture("thread_state"), {.args = {"--test-threads", threads}});
    EXPECT_EQ(r.exit_code, 0) << threads << " threads\n" << r.out;
    EXPECT_NE(mask_times(r.out).find("test result: ok. 6 passed; 0 failed;"), std::string::npos)
        << threads << " threads\n" << r.out;
  }
}

}  // namespace
