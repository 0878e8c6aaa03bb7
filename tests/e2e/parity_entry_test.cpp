// The process entry of the parity executable: statuses and the paths that never reach a report.
#include <gtest/gtest.h>

#include "support/process.h"

namespace {

using test_support::parity_exe;
using test_support::run;
using test_support::StdoutMode;

TEST(ParityEntry, NonUtf8ArgumentEndsWith101AndRunsNothing) {
  auto r = run(parity_exe(), {.args = {"\xff\xfe"}});
  EXPECT_EQ(r.exit_code, 101);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("panicked at"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("\"\\xff\\xfe\""), std::string::npos) << r.err;
}

}  // namespace
