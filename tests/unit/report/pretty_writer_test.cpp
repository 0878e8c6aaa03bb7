/*
 * Drives each PrettyWriter callback against a Capture and compares the exact text produced, using
 * a fresh writer for every case. The constructor takes the output, a name width used for padding,
 * optional time limits and a parallel flag. Plain outputs give bare words, while terminal outputs
 * show colour changes as <fgN> and <reset> markers. The tests cover the run header, per-test
 * lines, timings, the end-of-run sections, listings, and how sink errors come back as failed
 * results.
 */
#include "report/pretty_writer.h"

#include <gtest/gtest.h>

#include "writer_fixture.h"

namespace runner {
namespace {

using testing::Capture;
using testing::check;
using testing::entry;
using testing::ignored_check;

// Shared default tally for calls where the counts do not matter; it has no run_time, so a summary
// written from it carries no finishing time.
const RunTally kEmptyTally;

TEST(PrettyWriter, RunStartLine) {
  // The count alone chooses between test and tests, so 0 takes the plural. The last case uses the
  // largest 64-bit seed to show that the seed is printed in full as an unsigned number.
  struct Case {
    std::size_t count;
    std::optional<std::uint64_t> seed;
    const char* expected;
  } cases[] = {
      {0, std::nullopt, "\nrunning 0 tests\n"},
      {1, std::nullopt, "\nrunning 1 test\n"},
      {2, std::nullopt, "\nrunning 2 tests\n"},
      {1, 18446744073709551615ull, "\nrunning 1 test (shuffle seed: 18446744073709551615)\n"},
  };
  for (const Case& c : cases) {
    Capture out;
    PrettyWriter writer(out.plain(), 0, std::nullopt, false);
    ASSERT_TRUE(writer.on_run_start(c.count, c.seed).ok());
    EXPECT_EQ(out.text(), c.expected);
  }
}

TEST(PrettyWriter, TestNameTextWithModesAndPadding) {
  // Copies the descriptor, lets the lambda edit the copy and returns it, so each case starts from
  // a check() or ignored_check() descriptor.
  auto with = [](CaseDescriptor d, auto change) {
    change(d);
    return d;
  };
  // The cases fix the order of the mode suffix: a panic expectation wins over compile_fail,
  // compile_fail wins over no_run, and no_run alone reads compile.
  struct Case {
    CaseDescriptor descriptor;
    const char* expected;
  } cases[] = {
      {check("plain"), "test plain ... "},
      {with(check("p"), [](auto& d) { d.panic_expectation = PanicExpectation::any(); }),
       "test p - should panic ... "},
      {with(check("p"),
            [](auto& d) {
              d.panic_expectation = PanicExpectation::containing("x");
              d.compile_fail = true;
            }),
       "test p - should panic ... "},
      {with(check("cf"),
            [](auto& d) {
              d.compile_fail = true;
              d.no_run = true;
            }),
       "test cf - compile fail ... "},
      {with(check("nr"), [](auto& d) { d.no_run = true; }), "test nr - compile ... "},
      // An ignored check never shows a mode.
      {with(ignored_check("ig"), [](auto& d) { d.panic_expectation = PanicExpectation::any(); }),
       "test ig ... "},
      {with(check("bench"), [](auto& d) { d.alignment = NameAlignment::pad_right; }),
       "test bench     ... "},
      {with(check("longer_than_width"), [](auto& d) { d.alignment = NameAlignment::pad_right; }),
       "test longer_than_width ... "},
      // Only names that ask for padding are padded.
      {check("short"), "test short ... "},
  };
  for (const Case& c : cases) {
    Capture out;
    // Width 9 pads only pad_right names. For example, bench has 5 characters and gets 4 spaces to
    // reach 9; the separator adds one more, giving five spaces before the dots. A 17-character
    // name is printed whole and is not cut.
    PrettyWriter writer(out.plain(), 9, std::nullopt, false);
    ASSERT_TRUE(writer.on_test_start(c.descriptor).ok());
    EXPECT_EQ(out.text(), c.expected);
  }
}

TEST(PrettyWriter, NameGoesWithTheStartOnOneThreadAndWithTheResultInParallel) {
  const CaseDescriptor d = check("a");
  // On one thread the name is written at start. In parallel nothing appears until on_result, which
  // then writes the name and the outcome together, so the final line is the same either way.
  for (bool parallel : {false, true}) {
    Capture out;
    PrettyWriter writer(out.plain(), 0, std::nullopt, parallel);
    ASSERT_TRUE(writer.on_test_start(d).ok());
    EXPECT_EQ(out.text(), parallel ? "" : "test a ... ");
    ASSERT_TRUE(writer.on_result(d, TestOutcome::passed(), std::nullopt, "", kEmptyTally).ok());
    EXPECT_EQ(out.text(), "test a ... ok\n");
  }
}

TEST(PrettyWriter, OutcomeWordsAndTheirColours) {
  BenchSamples samples{1500, 20, 0, 0};
  // Each outcome word has its own colour marker: ok 2, FAILED 1, ignored 3 and bench 6. A failure
  // message is not printed on the result line. A time-limit failure adds its reason inside the
  // colour, and an ignore reason follows a comma. For a measurement only the word bench is
  // coloured, while the summary stays plain.
  struct Case {
    CaseDescriptor descriptor;
    TestOutcome outcome;
    std::string coloured;
    std::string plain;
  } cases[] = {
      {check("a"), TestOutcome::passed(), "<fg2>ok<reset>\n", "ok\n"},
      {check("a"), TestOutcome::failed(), "<fg1>FAILED<reset>\n", "FAILED\n"},
      {check("a"), TestOutcome::failed_with("boom"), "<fg1>FAILED<reset>\n", "FAILED\n"},
      {check("a"), TestOutcome::time_limit_exceeded(), "<fg1>FAILED (time limit exceeded)<reset>\n",
       "FAILED (time limit exceeded)\n"},
      {ignored_check("a"), TestOutcome::ignored(), "<fg3>ignored<reset>\n", "ignored\n"},
      {ignored_check("a", "slow"), TestOutcome::ignored(), "<fg3>ignored, slow<reset>\n",
       "ignored, slow\n"},
      {check("a"), TestOutcome::measured(samples),
       "<fg6>bench<reset>: " + measurement_summary(samples) + "\n",
       "bench: " + measurement_summary(samples) + "\n"},
  };
  for (const Case& c : cases) {
    {
      Capture out;
      // terminal() with its default setting turns colour on, so this block checks the coloured
      // form.
      PrettyWriter writer(out.terminal(), 0, std::nullopt, false);
      ASSERT_TRUE(writer.on_result(c.descriptor, c.outcome, std::nullopt, "", kEmptyTally).ok());
      EXPECT_EQ(out.text(), c.coloured);
    }
    // Colour needs both the setting and a terminal.
    for (bool terminal : {false, true}) {
      Capture out;
      // plain(true) asks for colour on a non-terminal, and terminal(false) is a terminal with
      // colour off; both must give the plain words.
      PrettyWriter writer(terminal ? out.terminal(false) : out.plain(true), 0, std::nullopt,
                          false);
      ASSERT_TRUE(writer.on_result(c.descriptor, c.outcome, std::nullopt, "", kEmptyTally).ok());
      EXPECT_EQ(out.text(), c.plain);
    }
  }
}

TEST(PrettyWriter, ExecutionTimeColouredByTheLimitsOfTheKind) {
  // TimeLimits{} holds a warning and a critical threshold for each kind. Here they are 500 ms and
  // 1 s for integration tests, a 50 ms warning for unit tests, and 60 s and 120 s when the kind is
  // unknown; reaching a threshold is enough. Below the warning the time follows ok uncoloured; at
  // the warning it is coloured 3 and at the critical limit 1, with its leading space inside the
  // colour. Just under 60 s prints as 60.000s yet stays uncoloured, so the comparison uses the
  // exact duration rather than the rounded text.
  struct Case {
    TestKind kind;
    Duration time;
    const char* expected;
  } cases[] = {
      {TestKind::integration, Duration::from_millis(499), "<fg2>ok<reset> <0.499s>\n"},
      {TestKind::integration, Duration::from_millis(500), "<fg2>ok<reset><fg3> <0.500s><reset>\n"},
      {TestKind::integration, Duration::from_millis(1000), "<fg2>ok<reset><fg1> <1.000s><reset>\n"},
      {TestKind::unit, Duration::from_millis(50), "<fg2>ok<reset><fg3> <0.050s><reset>\n"},
      {TestKind::unit, Duration::from_nanos(12'300'000), "<fg2>ok<reset> <0.012s>\n"},
      {TestKind::unknown, Duration{59, 999'999'999}, "<fg2>ok<reset> <60.000s>\n"},
      {TestKind::unknown, Duration{60, 0}, "<fg2>ok<reset><fg3> <60.000s><reset>\n"},
      {TestKind::unknown, Duration{120, 0}, "<fg2>ok<reset><fg1> <120.000s><reset>\n"},
  };
  for (const Case& c : cases) {
    Capture out;
    PrettyWriter writer(out.terminal(), 0, TimeLimits{}, false);
    ASSERT_TRUE(
        writer.on_result(check("a", c.kind), TestOutcome::passed(), c.time, "", kEmptyTally).ok());
    EXPECT_EQ(out.text(), c.expected);
  }
}

TEST(PrettyWriter, ExecutionTimeOnlyWithLimitsAndAMeasuredTime) {
  const Duration critical = Duration::from_millis(1500);
  struct Case {
    std::optional<TimeLimits> limits;
    std::optional<Duration> time;
    bool terminal;
    const char* expected;
  } cases[] = {
      {std::nullopt, critical, true, "ok\n"},
      {TimeLimits{}, std::nullopt, true, "ok\n"},
      {TimeLimits{}, critical, false, "ok <1.500s>\n"},
  };
  for (const Case& c : cases) {
    Capture out;
    // The time is printed only when the writer has limits and the result carries a duration. The
    // third case shows that a plain output still prints it, only without colour.
    PrettyWriter writer(c.terminal ? out.terminal(false) : out.plain(), 0, c.limits, false);
    ASSERT_TRUE(writer.on_result(check("a"), TestOutcome::passed(), c.time, "", kEmptyTally).ok());
    EXPECT_EQ(out.text(), c.expected);
  }
}

TEST(PrettyWriter, TimeoutAndDoctestLines) {
  Capture out;
  PrettyWriter writer(out.plain(), 0, std::nullopt, false);
  // The timeout line names the test and uses a fixed 60-second text.
  ASSERT_TRUE(writer.on_timeout(check("slow::one")).ok());
  // Doctest times print with two decimals: 0.126 rounds to 0.13 and 12 becomes 12.00, while 1.005
  // prints 1.00 because the nearest double lies just below 1.005.
  ASSERT_TRUE(writer.on_merged_doctest_times(1.005, 0.5).ok());
  ASSERT_TRUE(writer.on_merged_doctest_times(12, 0.126).ok());
  EXPECT_EQ(out.text(),
            "test slow::one has been running for over 60 seconds\n"
            "all doctests ran in 1.00s; merged doctests compilation took 0.50s\n"
            "all doctests ran in 12.00s; merged doctests compilation took 0.13s\n");
}

// Builds a tally whose 50 ms run time makes the summary end with finished in 0.05s.
RunTally tally_with_time() {
  RunTally tally;
  tally.run_time = Duration::from_millis(50);
  return tally;
}

TEST(PrettyWriter, RunFinishSections) {
  const CaseDescriptor a = check("a"), b = check("b"), upper = check("B"),
                       accented = check("\xC3\xA9");
  struct Case {
    const char* what;
    RunTally tally;
    bool success;
    std::string expected;
  };
  // A vector is used so that each tally can be built step by step in its own block and then moved
  // in.
  std::vector<Case> cases;
  {
    RunTally t = tally_with_time();
    cases.push_back({"nothing ran", std::move(t), true,
                     "\ntest result: ok. 0 passed; 0 failed; 0 ignored; 0 measured; "
                     "0 filtered out; finished in 0.05s\n\n"});
  }
  {
    RunTally t = tally_with_time();
    t.show_output = true;
    t.passed = 2;
    // Entries that arrive as b, a are listed back sorted as a, b. With show_output set, the
    // successes section appears even though no entry has output, which leaves its output part
    // empty.
    t.successes = {entry(b), entry(a)};
    cases.push_back({"successes without output", std::move(t), true,
                     "\nsuccesses:\n\nsuccesses:\n    a\n    b\n"
                     "\ntest result: ok. 2 passed; 0 failed; 0 ignored; 0 measured; "
                     "0 filtered out; finished in 0.05s\n\n"});
  }
  {
    RunTally t = tally_with_time();
    t.passed = 1;
    // Without show_output the successes section is left out entirely, even for an entry that has
    // output.
    t.successes = {entry(a, "hidden")};
    t.filtered_out = 3;
    cases.push_back({"successes hidden without show_output", std::move(t), true,
                     "\ntest result: ok. 1 passed; 0 failed; 0 ignored; 0 measured; "
                     "3 filtered out; finished in 0.05s\n\n"});
  }
  {
    RunTally t = tally_with_time();
    t.failed = 4;
    // Output blocks keep arrival order and skip entries without output, while the name list sorts
    // by raw bytes, putting B before a and the two-byte é last. A newline follows every output,
    // which leaves a blank line after output that already ends in one. The invalid byte 0xFF is
    // replaced by the UTF-8 replacement character.
    t.failures = {entry(b, "first\n"), entry(accented, "bad \xFF byte"), entry(upper),
                  entry(a, "note: x")};
    cases.push_back({"failures: blocks in arrival order, names by bytes", std::move(t), false,
                     "\nfailures:\n\n"
                     "---- b stdout ----\nfirst\n\n"
                     "---- \xC3\xA9 stdout ----\nbad \xEF\xBF\xBD byte\n"
                     "---- a stdout ----\nnote: x\n"
                     "\nfailures:\n    B\n    a\n    b\n    \xC3\xA9\n"
                     "\ntest result: FAILED. 0 passed; 4 failed; 0 ignored; 0 measured; "
                     "0 filtered out; finished in 0.05s\n\n"});
  }
  {
    RunTally t = tally_with_time();
    t.failed = 1;
    // passed is 1 with no success entries, and the summary still says 1 passed, so the counts come
    // from the counters rather than from the lists.
    t.passed = 1;
    // Time-limit failures get their own pair of sections, and the verdict is FAILED even though
    // the failures list is empty.
    t.time_failures = {entry(a, "printed")};
    cases.push_back({"only a time failure", std::move(t), false,
                     "\nfailures (time limit exceeded):\n\n---- a stdout ----\nprinted\n"
                     "\nfailures (time limit exceeded):\n    a\n"
                     "\ntest result: FAILED. 1 passed; 1 failed; 0 ignored; 0 measured; "
                     "0 filtered out; finished in 0.05s\n\n"});
  }
  {
    RunTally t = tally_with_time();
    t.failed = 2;
    t.ignored = 1;
    t.show_output = true;
    // Ignored entries print no section of their own; they appear only in the ignored count.
    t.failures = {entry(b)};
    t.time_failures = {entry(a)};
    t.ignores = {entry(ignored_check("i"))};
    cases.push_back({"all sections", std::move(t), false,
                     "\nsuccesses:\n\nsuccesses:\n"
                     "\nfailures:\n\nfailures:\n    b\n"
                     "\nfailures (time limit exceeded):\n\nfailures (time limit exceeded):\n    a\n"
                     "\ntest result: FAILED. 0 passed; 2 failed; 1 ignored; 0 measured; "
                     "0 filtered out; finished in 0.05s\n\n"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Capture out;
    PrettyWriter writer(out.plain(), 0, std::nullopt, false);
    // The returned value is the verdict: true for every ok case and false for every FAILED case.
    auto result = writer.on_run_finish(c.tally);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.value(), c.success);
    EXPECT_EQ(out.text(), c.expected);
  }
}

TEST(PrettyWriter, SummaryVerdictIsColouredAndCountsArePlain) {
  RunTally tally;
  tally.failed = 1;
  Capture out;
  // Only the verdict word is wrapped in colour, the counts stay plain, and a tally without
  // run_time drops the finishing time.
  PrettyWriter writer(out.terminal(), 0, std::nullopt, false);
  ASSERT_TRUE(writer.on_run_finish(tally).ok());
  EXPECT_EQ(out.text(),
            "\ntest result: <fg1>FAILED<reset>. 0 passed; 1 failed; 0 ignored; 0 measured; "
            "0 filtered out\n\n");
}

TEST(PrettyWriter, Listing) {
  // Discovered tests print as name: kind. A blank line separates them from the totals only when
  // something was listed, and test and benchmark each take the singular for exactly one.
  struct Case {
    std::vector<std::pair<const char*, const char*>> cases;
    ListingCounts counts;
    const char* expected;
  } cases[] = {
      {{}, {}, "0 tests, 0 benchmarks\n"},
      {{{"a", "test"}, {"b", "test"}}, {2, 0, 1}, "a: test\nb: test\n\n2 tests, 0 benchmarks\n"},
      {{{"a", "test"}, {"m", "benchmark"}},
       {1, 1, 0},
       "a: test\nm: benchmark\n\n1 test, 1 benchmark\n"},
      {{{"m", "benchmark"}}, {0, 1, 0}, "m: benchmark\n\n0 tests, 1 benchmark\n"},
  };
  for (const Case& c : cases) {
    Capture out;
    PrettyWriter writer(out.plain(), 0, std::nullopt, false);
    ASSERT_TRUE(writer.on_discovery_start().ok());
    for (auto [name, kind] : c.cases)
      ASSERT_TRUE(writer.on_test_discovered(check(name), kind).ok());
    ASSERT_TRUE(writer.on_discovery_finish(c.counts).ok());
    EXPECT_EQ(out.text(), c.expected);
  }
}

TEST(PrettyWriter, OutputErrorsAreReturned) {
  // The first write (the name) succeeds; the outcome word fails.
  auto sink = std::make_shared<testing::FailingSink>(1);
  // Parallel mode makes on_result write the name first, which uses up the one allowed write, so
  // the outcome word that follows fails.
  PrettyWriter writer(ConsoleOutput(sink, nullptr, false), 0, std::nullopt, true);
  auto result = writer.on_result(check("a"), TestOutcome::passed(), std::nullopt, "", kEmptyTally);
  ASSERT_FALSE(result.ok());
  // The sink's error code reaches the caller unchanged.
  EXPECT_EQ(result.error().code(), 28);

  // A sink that fails at once makes on_run_finish fail on its very first write.
  auto finish_sink = std::make_shared<testing::FailingSink>(0);
  PrettyWriter finisher(ConsoleOutput(finish_sink, nullptr, false), 0, std::nullopt, false);
  EXPECT_FALSE(finisher.on_run_finish(kEmptyTally).ok());
}

}  // namespace
}  // namespace runner
