// Benchmark figures as people read them (whole nanoseconds, thousands separators) in the
// console reports and the log file, and as exact numbers in the JSON stream.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <regex>
#include <string>

#include "support/process.h"

namespace {

using test_support::fixture;
using test_support::read_file;
using test_support::run;
using test_support::TempDir;

// At least 1,500 ns per iteration and at least 1,000 MiB/s, so both carry a separator.
const std::string kFigures =
    "[1-9][0-9]{0,2}(,[0-9]{3})+ ns/iter \\(\\+/- (0|[1-9][0-9]{0,2}(,[0-9]{3})*)\\) = "
    "[1-9][0-9]{0,2}(,[0-9]{3})+ MiB/s";

std::string figures_in(const std::string& text) {
  std::smatch m;
  if (!std::regex_search(text, m, std::regex(kFigures))) return "<no figures>";
  return m.str();
}

// The JSON figure rounded and grouped the way a person reads it.
std::string readable(const std::string& exact) {
  std::string digits = std::to_string(static_cast<std::uint64_t>(std::llround(std::stod(exact))));
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(i, ",");
  return digits;
}

TEST(BenchFigures, ConsoleReportsAndLogFileShowWholeGroupedNanoseconds) {
  struct Case {
    const char* format;
    std::string line;  // the result line up to the figures
  };
  const Case cases[] = {
      {"pretty", "\nrunning 1 test\ntest waits_for_the_clock ... bench: "},
      {"terse", "\nrunning 1 test\ntest waits_for_the_clock ... bench: "},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string log = dir.file("bench.log");
    auto r = run(fixture("bench_figures"),
                 {.args = {"--bench", "--format", c.format, "--logfile", log}});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::string figures = figures_in(r.out);
    EXPECT_EQ(r.out.substr(0, c.line.size() + figures.size() + 1), c.line + figures + "\n")
        << c.format << "\n"
        << r.out;
    // The log line carries the same figures, then the name.
    EXPECT_EQ(read_file(log), figures + " waits_for_the_clock\n") << c.format;
  }
}

TEST(BenchFigures, JsonKeepsExactNumbersThatRoundToTheLoggedOnes) {
  TempDir dir;
  const std::string log = dir.file("bench.log");
  auto r = run(fixture("bench_figures"),
               {.args = {"-Z", "unstable-options", "--format", "json", "--bench", "--logfile", log},
                .env = {{"TEST_ALLOW_UNSTABLE", "1"}}});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::smatch m;
  const std::regex bench_line(
      "\\{ \"type\": \"bench\", \"name\": \"waits_for_the_clock\", \"median\": ([0-9.]+), "
      "\"deviation\": ([0-9.]+), \"mib_per_second\": ([0-9]+) \\}\n");
  ASSERT_TRUE(std::regex_search(r.out, m, bench_line)) << r.out;
  const std::string median = m[1], deviation = m[2], throughput = m[3];
  EXPECT_EQ(median.find(','), std::string::npos);
  EXPECT_EQ(read_file(log), readable(median) + " ns/iter (+/- " + readable(deviation) +
                                ") = " + readable(throughput) + " MiB/s waits_for_the_clock\n")
      << r.out;
}

}  // namespace
