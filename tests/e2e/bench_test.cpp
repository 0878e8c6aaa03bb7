// Benchmarks in real runs: once as checks without --bench, measured with it.
#include <gtest/gtest.h>

#include <regex>

#include "support/golden.h"
#include "support/process.h"

namespace {

using test_support::fixture;
using test_support::mask_times;
using test_support::run;

// With one thread and no --bench, all three registrations of the fixture run as checks. Two of
// them are benchmarks, as the measured counts below show. The expected text is compared after
// mask_times, so only the duration is free.
TEST(Benchmarks, WithoutBenchTheyRunOnceAsChecks) {
  auto r = run(fixture("bench"), {.args = {"--test-threads", "1"}});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // Converted benchmarks are plain checks: no padding, counted as passed.
  EXPECT_EQ(mask_times(r.out),
            "\nrunning 3 tests\ntest adds ... ok\ntest plain_check ... ok\n"
            "test sums_a_vector_of_numbers ... ok\n\ntest result: ok. 3 passed; 0 failed; 0 "
            "ignored; 0 measured; 0 filtered out; finished in <TIME>s\n\n");

  // The JSON stream is asked for with -Z unstable-options and TEST_ALLOW_UNSTABLE together. The
  // filter "adds" leaves one benchmark, which must appear as a test event ending in ok, not as a
  // bench event.
  auto json =
      run(fixture("bench"),
          {.args = {"-Z", "unstable-options", "--format", "json", "--test-threads", "1", "adds"},
           .env = {{"TEST_ALLOW_UNSTABLE", "1"}}});
  EXPECT_EQ(json.exit_code, 0);
  // Searched for rather than compared whole, since the stream holds other events around this line.
  EXPECT_NE(json.out.find("{ \"type\": \"test\", \"name\": \"adds\", \"event\": \"ok\" }\n"),
            std::string::npos)
      << json.out;
}

// The measurement text is free-form: a number somewhere in it.
const std::string kMeasured = "bench: [^\n]*[0-9][^\n]*\n";

// With --bench the benchmarks are measured and padded to one name width, while the plain check
// keeps its own name and is ignored unless --test is given as well.
TEST(Benchmarks, BenchMeasuresThemWithPaddedNames) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string pattern;
  };
  // Each pattern must match the whole output, so literal dots are escaped, and only the free-form
  // measurement text and the duration are left open.
  const Case cases[] = {
      {"--bench alone ignores the plain checks",
       {"--bench"},
       "\nrunning 3 tests\ntest plain_check \\.\\.\\. ignored\n"
       "test adds                     \\.\\.\\. " +
           kMeasured + "test sums_a_vector_of_numbers \\.\\.\\. " + kMeasured +
           "\ntest result: ok\\. 0 passed; 0 failed; 1 ignored; 2 measured; 0 filtered out; "
           "finished in [0-9.]+s\n\n"},
      {"--bench --test runs the checks too",
       {"--bench", "--test"},
       "\nrunning 3 tests\ntest plain_check \\.\\.\\. ok\n"
       "test adds                     \\.\\.\\. " +
           kMeasured + "test sums_a_vector_of_numbers \\.\\.\\. " + kMeasured +
           "\ntest result: ok\\. 1 passed; 0 failed; 0 ignored; 2 measured; 0 filtered out; "
           "finished in [0-9.]+s\n\n"},
      // The width comes from every registered benchmark, not only the selected ones.
      {"one benchmark selected",
       {"--bench", "adds"},
       "\nrunning 1 test\ntest adds                     \\.\\.\\. " + kMeasured +
           "\ntest result: ok\\. 0 passed; 0 failed; 0 ignored; 1 measured; 2 filtered out; "
           "finished in [0-9.]+s\n\n"},
  };
  // Every case runs with one and with two threads against the same pattern, so the result lines
  // must come out in one fixed order whatever the scheduling.
  for (const Case& c : cases) {
    for (const char* threads : {"1", "2"}) {
      // The case's arguments are copied so that appending the thread count leaves c.args unchanged
      // for the next count.
      std::vector<std::string> args = c.args;
      args.insert(args.end(), {"--test-threads", threads});
      auto r = run(fixture("bench"), {.args = args});
      EXPECT_EQ(r.exit_code, 0) << c.what << "\n" << r.err;
      // Measuring writes nothing to standard error in either thread count.
      EXPECT_EQ(r.err, "");
      EXPECT_TRUE(std::regex_match(r.out, std::regex(c.pattern)))
          << c.what << ", " << threads << " threads\n"
          << r.out;
    }
  }
}

}  // namespace
