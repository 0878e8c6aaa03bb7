/*
 * Tests the terse progress writer, which prints one coloured character per result and breaks lines
 * with a " done/total" counter. Each test builds a TerseWriter on a Capture, starts a run with a
 * check count and then either feeds outcomes through feed or calls on_run_finish with a
 * hand-filled RunTally. The expected text shows line filling, where failure lines go, which pieces
 * are coloured, and how the end-of-run report drops parts of the default one. Listing, benchmark
 * and other one-line events are covered at the end.
 */
#include "report/terse_writer.h"

#include <gtest/gtest.h>

#include "writer_fixture.h"

namespace runner {
namespace {

using testing::Capture;
using testing::check;
using testing::entry;
using testing::ignored_check;

// An empty tally is passed with every result, so nothing printed per result depends on accumulated
// totals.
const RunTally kEmptyTally;

// Feeds outcomes in order: '.' passed, 'i' ignored, 'F' failed, 'T' time limit exceeded.
void feed(TerseWriter& writer, std::string_view outcomes) {
  for (char c : outcomes) {
    // Any other character, such as 'F', becomes a failure with the message "m".
    TestOutcome outcome = c == '.'   ? TestOutcome::passed()
                          : c == 'i' ? TestOutcome::ignored()
                          : c == 'T' ? TestOutcome::time_limit_exceeded()
                                     : TestOutcome::failed_with("m");
    ASSERT_TRUE(writer.on_result(check("f::x"), outcome, Duration{1, 0}, "out", kEmptyTally).ok());
  }
}

TEST(TerseWriter, TwoHundredPassesFillTwoLinesAndAPartialThird) {
  Capture out;
  TerseWriter writer(out.plain(), 0, false);
  ASSERT_TRUE(writer.on_run_start(200, std::nullopt).ok());
  // Lines hold 87 results: counters 87/200 and 174/200, then the remaining 200 - 174 = 26 dots
  // with no counter, since the summary follows. A run_time of 10 ms prints as 0.01s.
  feed(writer, std::string(200, '.'));
  RunTally tally;
  tally.total = 200;
  tally.passed = 200;
  tally.run_time = Duration::from_millis(10);
  ASSERT_TRUE(writer.on_run_finish(tally).value());
  EXPECT_EQ(out.text(), "\nrunning 200 tests\n" + std::string(87, '.') + " 87/200\n" +
                            std::string(87, '.') + " 174/200\n" + std::string(26, '.') +
                            "\ntest result: ok. 200 passed; 0 failed; 0 ignored; 0 measured; "
                            "0 filtered out; finished in 0.01s\n\n");
}

TEST(TerseWriter, FailureLinePlacement) {
  struct Case {
    const char* outcomes;
    std::string expected;
  } cases[] = {
      {"F.", "f::x --- FAILED\n."},
      {".....F.", "..... 5/9\nf::x --- FAILED\n."},
      {"..FF", ".. 2/9\nf::x --- FAILED\nf::x --- FAILED\n"},
      {".T.i", ". 1/9\nf::x --- FAILED\n.i"},
  };
  // A failure at column 0 is printed directly, as in "F." and the second failure of "..FF".
  // Otherwise the dots so far are closed with a counter first. 'T' prints as a failure, while 'i'
  // prints as "i" with no line.
  for (const Case& c : cases) {
    Capture out;
    TerseWriter writer(out.plain(), 0, false);
    ASSERT_TRUE(writer.on_run_start(9, std::nullopt).ok());
    feed(writer, c.outcomes);
    EXPECT_EQ(out.text(), "\nrunning 9 tests\n" + c.expected) << c.outcomes;
  }
}

TEST(TerseWriter, FailureResetsTheColumnSoTheNextLineHoldsEightySevenMore) {
  Capture out;
  TerseWriter writer(out.plain(), 0, false);
  ASSERT_TRUE(writer.on_run_start(100, std::nullopt).ok());
  // The counter counts all results: 3 dots, the failure, then 87 dots after the reset column gives
  // 91/100.
  feed(writer, "...F" + std::string(87, '.'));
  EXPECT_EQ(out.text(), "\nrunning 100 tests\n... 3/100\nf::x --- FAILED\n" + std::string(87, '.') +
                            " 91/100\n");
}

TEST(TerseWriter, OnlyTheShortResultsFailureWordAndVerdictAreColoured) {
  Capture out;
  TerseWriter writer(out.terminal(), 0, false);
  ASSERT_TRUE(writer.on_run_start(3, std::nullopt).ok());
  feed(writer, ".iF");
  RunTally tally;
  tally.failed = 1;
  tally.failures = {entry(check("f::x"))};
  ASSERT_FALSE(writer.on_run_finish(tally).value());
  // Only '.', 'i' and the word FAILED get markers; counters and names stay plain. With run_time
  // unset the summary has no "finished in" part, and one failure makes on_run_finish report false.
  EXPECT_EQ(out.text(),
            "\nrunning 3 tests\n<fg2>.<reset><fg3>i<reset> 2/3\nf::x --- <fg1>FAILED<reset>\n"
            "\nfailures:\n\nfailures:\n    f::x\n"
            "\ntest result: <fg1>FAILED<reset>. 0 passed; 1 failed; 0 ignored; 0 measured; "
            "0 filtered out\n\n");
}

TEST(TerseWriter, RunFinishDiffersFromTheDefaultReport) {
  struct Case {
    const char* what;
    std::size_t total_checks;
    RunTally tally;
    std::string expected;
  };
  std::vector<Case> cases;
  const std::string ok_summary =
      "\ntest result: ok. 0 passed; 0 failed; 1 ignored; 0 measured; 0 filtered out\n\n";
  {
    RunTally t;
    t.failed = 1;
    t.time_failures = {entry(check("slow"), "printed")};
    // A time-limit failure counts as failed, but its name and output appear in neither failures
    // list, and no time section is printed.
    cases.push_back({"time failure: empty failures section, no time section", 1, std::move(t),
                     "\nfailures:\n\nfailures:\n"
                     "\ntest result: FAILED. 0 passed; 1 failed; 0 ignored; 0 measured; "
                     "0 filtered out\n\n"});
  }
  {
    RunTally t;
    t.ignored = 1;
    t.ignores = {entry(ignored_check("only", "needs network"))};
    // With exactly one check in the run, an ignore message adds a line after the summary.
    cases.push_back({"single ignored check with message", 1, std::move(t),
                     ok_summary + "test: only, ignore_message: needs network\n\n"});
  }
  {
    RunTally t;
    t.ignored = 1;
    t.ignores = {entry(ignored_check("only"))};
    // Without a message no ignore line is printed, even for a single ignored check.
    cases.push_back({"single ignored check without message", 1, std::move(t), ok_summary});
  }
  {
    RunTally t;
    t.ignored = 1;
    t.ignores = {entry(ignored_check("one", "why"))};
    // Two checks in the run suppress the ignore line although the one ignored entry has a message.
    cases.push_back({"more than one check in the run", 2, std::move(t), ok_summary});
  }
  {
    RunTally t;
    t.show_output = true;
    t.passed = 1;
    t.successes = {entry(check("p"), "hello")};
    cases.push_back({"successes section", 1, std::move(t),
                     "\nsuccesses:\n\n---- p stdout ----\nhello\n\nsuccesses:\n    p\n"
                     "\ntest result: ok. 1 passed; 0 failed; 0 ignored; 0 measured; "
                     "0 filtered out\n\n"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Capture out;
    TerseWriter writer(out.plain(), 0, false);
    ASSERT_TRUE(writer.on_run_start(c.total_checks, std::nullopt).ok());
    // Only what on_run_finish writes is compared; the running header written by on_run_start is
    // cut off.
    const std::size_t start = out.text().size();
    auto result = writer.on_run_finish(c.tally);
    ASSERT_TRUE(result.ok());
    // The returned value is true exactly in the cases whose tally has no failures.
    EXPECT_EQ(result.value(), c.tally.failed == 0);
    EXPECT_EQ(out.text().substr(start), c.expected);
  }
}

TEST(TerseWriter, BenchmarkNamesAndMeasuredResults) {
  CaseDescriptor bench = check("sum");
  bench.alignment = NameAlignment::pad_right;
  const BenchSamples samples{10, 1, 0, 0};
  const std::string summary = measurement_summary(samples);
  for (bool parallel : {false, true}) {
    Capture out;
    // Width 6 pads "sum" to "sum   " before " ... ". The output is the same for both values of the
    // last argument.
    TerseWriter writer(out.plain(), 6, parallel);
    ASSERT_TRUE(writer.on_run_start(2, std::nullopt).ok());
    ASSERT_TRUE(writer.on_test_start(check("plain")).ok());
    ASSERT_TRUE(writer.on_test_start(bench).ok());
    ASSERT_TRUE(
        writer.on_result(bench, TestOutcome::measured(samples), std::nullopt, "", kEmptyTally)
            .ok());
    // A measured result leaves the line counters alone.
    feed(writer, ".");
    // The plain check's start writes nothing, and the following dot gets no counter, since the
    // measured result did not count toward the line.
    EXPECT_EQ(out.text(), "\nrunning 2 tests\ntest sum    ... bench: " + summary + "\n.");
  }
}

TEST(TerseWriter, ListingAndOtherLines) {
  Capture out;
  TerseWriter writer(out.plain(), 0, false);
  ASSERT_TRUE(writer.on_discovery_start().ok());
  ASSERT_TRUE(writer.on_test_discovered(check("a"), "test").ok());
  ASSERT_TRUE(writer.on_test_discovered(check("b"), "test").ok());
  ASSERT_TRUE(writer.on_discovery_finish(ListingCounts{2, 0, 0}).ok());
  // Terse listing prints only "name: kind" lines, with no totals after them.
  EXPECT_EQ(out.text(), "a: test\nb: test\n");

  Capture other;
  TerseWriter run(other.plain(), 0, false);
  ASSERT_TRUE(run.on_run_start(1, 42).ok());
  ASSERT_TRUE(run.on_timeout(check("a")).ok());
  ASSERT_TRUE(run.on_merged_doctest_times(0.5, 2).ok());
  // The seed passed to on_run_start appears in the header, and "1 test" is singular. Doctest times
  // print with two decimals, so 2 becomes 2.00s.
  EXPECT_EQ(other.text(),
            "\nrunning 1 test (shuffle seed: 42)\n"
            "test a has been running for over 60 seconds\n"
            "all doctests ran in 0.50s; merged doctests compilation took 2.00s\n");
}

}  // namespace
}  // namespace runner
