/*
 * Tests that make_run_writer and make_listing_writer return the writer for each ReportFormat and
 * apply WriterSettings. Each case drives the returned writer through the same short sequence of
 * events on a terminal Capture and compares the full text, so the format's output and its colour
 * markers are both checked.
 */
#include "report/writers.h"

#include <gtest/gtest.h>

#include "writer_fixture.h"

namespace runner {
namespace {

using testing::Capture;
using testing::check;

TEST(Writers, RunWriterFollowsTheFormatAndSettings) {
  WriterSettings settings;
  settings.parallel = true;
  // With time limits set and parallel on, the pretty form prints each result's time, "<2.000s>",
  // after the ok.
  settings.time_limits = TimeLimits{};
  struct Case {
    ReportFormat format;
    const char* expected;
  } cases[] = {
      {ReportFormat::pretty, "\nrunning 1 test\ntest a ... <fg2>ok<reset><fg1> <2.000s><reset>\n"},
      {ReportFormat::terse, "\nrunning 1 test\n<fg2>.<reset>"},
      {ReportFormat::json,
       "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 1 }\n"
       "{ \"type\": \"test\", \"event\": \"started\", \"name\": \"a\" }\n"
       "{ \"type\": \"test\", \"name\": \"a\", \"event\": \"ok\", \"exec_time\": 2 }\n"},
      {ReportFormat::junit, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"},
  };
  // After one result, the junit writer has written only its XML declaration.
  for (const Case& c : cases) {
    Capture out;
    auto writer = make_run_writer(c.format, out.terminal(), settings);
    ASSERT_TRUE(writer->on_run_start(1, std::nullopt).ok());
    ASSERT_TRUE(writer->on_test_start(check("a")).ok());
    ASSERT_TRUE(
        writer->on_result(check("a"), TestOutcome::passed(), Duration{2, 0}, "", RunTally{}).ok());
    EXPECT_EQ(out.text(), c.expected);
  }
}

TEST(Writers, ListingWriterByFormat) {
  CaseDescriptor bench = check("b");
  // The pad_right alignment leaves the listing lines unchanged: pretty and junit add a blank line
  // and totals, terse prints the bare line, and json gives one event per step.
  bench.alignment = NameAlignment::pad_right;
  const std::string json =
      "{ \"type\": \"suite\", \"event\": \"discovery\" }\n"
      "{ \"type\": \"test\", \"event\": \"discovered\", \"name\": \"b\", \"ignore\": false, "
      "\"ignore_message\": \"\", \"source_path\": \"\", \"start_line\": 0, \"start_col\": 0, "
      "\"end_line\": 0, \"end_col\": 0 }\n"
      "{ \"type\": \"suite\", \"event\": \"completed\", \"tests\": 1, \"benchmarks\": 0, "
      "\"total\": 1, \"ignored\": 0 }\n";
  struct Case {
    ReportFormat format;
    std::string expected;
  } cases[] = {
      {ReportFormat::pretty, "b: test\n\n1 test, 0 benchmarks\n"},
      {ReportFormat::junit, "b: test\n\n1 test, 0 benchmarks\n"},
      {ReportFormat::terse, "b: test\n"},
      {ReportFormat::json, json},
  };
  for (const Case& c : cases) {
    Capture out;
    auto writer = make_listing_writer(c.format, out.terminal());
    ASSERT_TRUE(writer->on_discovery_start().ok());
    ASSERT_TRUE(writer->on_test_discovered(bench, "test").ok());
    ASSERT_TRUE(writer->on_discovery_finish(ListingCounts{1, 0, 0}).ok());
    EXPECT_EQ(out.text(), c.expected);
  }
}

}  // namespace
}  // namespace runner
