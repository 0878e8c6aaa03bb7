/*
 * Checks the line-per-event JSON reporter. It covers json_text escaping byte by byte and the exact
 * line JsonWriter writes for each suite, discovery, test and bench event. It also covers the
 * closing suite line with its success flag, and whether a python3 JSON parser accepts every line
 * that a full listing and run produce from hostile bytes. Each case writes into a fresh Capture
 * through out.plain(), so the expected text is that one call's output alone. Optional pairs such
 * as shuffle_seed, exec_time, stdout and message appear only when their value is present.
 */
#include "report/json_writer.h"

#include <gtest/gtest.h>

#include <functional>

#include "report/json_text.h"
#include "writer_fixture.h"

namespace runner {
namespace {

using testing::Capture;
using testing::check;
using testing::ignored_check;

TEST(JsonText, EscapesByteByByte) {
  struct Case {
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"plain / text", "\"plain / text\""},
      {"q\"b\\t\t", "\"q\\\"b\\\\t\\t\""},
      {"\b\f\n\r", "\"\\b\\f\\n\\r\""},
      {std::string("\x00\x01\x1b\x1f\x7f", 5), "\"\\u0000\\u0001\\u001b\\u001f\\u007f\""},
      {"\x20~", "\" ~\""},
      {"\xD0\xB8\xD0\xBC\xD1\x8F \xE2\x9C\x93 \xF0\x9F\x98\x80",
       "\"\xD0\xB8\xD0\xBC\xD1\x8F \xE2\x9C\x93 \xF0\x9F\x98\x80\""},
      // Bytes that are not UTF-8 become U+FFFD before escaping.
      {"a\xFF"
       "b\xC3",
       "\"a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD\""},
      {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
  };
  for (const Case& c : cases) EXPECT_EQ(json_text(c.bytes), c.expected) << c.bytes;
}

// The function receives the writer, so each case chooses which event it sends and what arguments
// it passes.
struct LineCase {
  const char* what;
  std::function<IoResult(JsonWriter&)> call;
  std::string expected;
};

// A fresh capture and writer per case keep one case's text out of the next, and SCOPED_TRACE names
// the case that fails.
void expect_lines(const std::vector<LineCase>& cases) {
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.what);
    Capture out;
    JsonWriter writer(out.plain());
    ASSERT_TRUE(c.call(writer).ok());
    EXPECT_EQ(out.text(), c.expected);
  }
}

TEST(JsonWriter, SuiteAndTestEventLines) {
  CaseDescriptor listed = ignored_check("mod::x", "say \"hi\"");
  listed.source_file = "src/lib.cpp";
  listed.start_line = 3;
  listed.start_column = 4;
  listed.end_line = 5;
  listed.end_column = 60;
  // A check with no ignore message, source file or positions shows that discovery still writes
  // every pair, with empty strings and zeros.
  const CaseDescriptor quiet = check("q");
  expect_lines({
      {"suite started", [](JsonWriter& w) { return w.on_run_start(2, std::nullopt); },
       "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 2 }\n"},
      {"suite started, shuffled", [](JsonWriter& w) { return w.on_run_start(0, 7); },
       "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 0, \"shuffle_seed\": 7 }\n"},
      {"test started", [](JsonWriter& w) { return w.on_test_start(check("a\tb")); },
       "{ \"type\": \"test\", \"event\": \"started\", \"name\": \"a\\tb\" }\n"},
      {"test timeout", [](JsonWriter& w) { return w.on_timeout(check("a")); },
       "{ \"type\": \"test\", \"event\": \"timeout\", \"name\": \"a\" }\n"},
      {"discovery", [](JsonWriter& w) { return w.on_discovery_start(); },
       "{ \"type\": \"suite\", \"event\": \"discovery\" }\n"},
      {"discovered", [&](JsonWriter& w) { return w.on_test_discovered(listed, "test"); },
       "{ \"type\": \"test\", \"event\": \"discovered\", \"name\": \"mod::x\", \"ignore\": true, "
       "\"ignore_message\": \"say \\\"hi\\\"\", \"source_path\": \"src/lib.cpp\", "
       "\"start_line\": 3, \"start_col\": 4, \"end_line\": 5, \"end_col\": 60 }\n"},
      {"discovered without message",
       [&](JsonWriter& w) { return w.on_test_discovered(quiet, "benchmark"); },
       "{ \"type\": \"benchmark\", \"event\": \"discovered\", \"name\": \"q\", \"ignore\": false, "
       "\"ignore_message\": \"\", \"source_path\": \"\", \"start_line\": 0, \"start_col\": 0, "
       "\"end_line\": 0, \"end_col\": 0 }\n"},
      {"completed",
       [](JsonWriter& w) {
         // Tests 3 and benchmarks 2 give total 5; ignored is written as given.
         return w.on_discovery_finish(ListingCounts{3, 2, 1});
       },
       "{ \"type\": \"suite\", \"event\": \"completed\", \"tests\": 3, \"benchmarks\": 2, "
       "\"total\": 5, \"ignored\": 1 }\n"},
      {"report", [](JsonWriter& w) { return w.on_merged_doctest_times(1.5, 0.000001); },
       "{ \"type\": \"report\", \"total_time\": 1.5, \"compilation_time\": 0.000001 }\n"},
  });
}

TEST(JsonWriter, ResultLinesAndTheirOptionalPairs) {
  // The two tallies differ only in show_output, which decides whether a passing check's output is
  // written.
  RunTally hide, show;
  show.show_output = true;
  const Duration two{2, 0};
  // 1'500'000 ns prints as exec_time 0.0015, while two whole seconds print as 2 with no fraction.
  const Duration micros = Duration::from_nanos(1'500'000);
  auto result = [](CaseDescriptor d, TestOutcome o, std::optional<Duration> t, std::string out,
                   const RunTally& tally) {
    // Descriptor, outcome, time and output are copied into the returned function, but the tally is
    // captured by reference; both tallies outlive expect_lines, so the reference stays valid.
    return [=, &tally](JsonWriter& w) { return w.on_result(d, o, t, out, tally); };
  };
  // Every test-result line begins with these pairs; the event and any optional pairs follow.
  const std::string head = "{ \"type\": \"test\", \"name\": \"a\", ";
  // Passing output is written only when shown, failing output whenever it is non-empty, a message
  // after stdout, a reason for a time limit and the ignore message from the descriptor; a measured
  // outcome becomes a bench line with no event and with mib_per_second only when it is non-zero.
  expect_lines({
      {"passed, output hidden", result(check("a"), TestOutcome::passed(), two, "hi", hide),
       head + "\"event\": \"ok\", \"exec_time\": 2 }\n"},
      {"passed, output shown", result(check("a"), TestOutcome::passed(), micros, "hi\n", show),
       head + "\"event\": \"ok\", \"exec_time\": 0.0015, \"stdout\": \"hi\\n\" }\n"},
      {"passed without time", result(check("a"), TestOutcome::passed(), std::nullopt, "", show),
       head + "\"event\": \"ok\" }\n"},
      {"failed without output", result(check("a"), TestOutcome::failed(), std::nullopt, "", hide),
       head + "\"event\": \"failed\" }\n"},
      {"failed with output", result(check("a"), TestOutcome::failed(), std::nullopt, "x", hide),
       head + "\"event\": \"failed\", \"stdout\": \"x\" }\n"},
      {"failed with message",
       result(check("a"), TestOutcome::failed_with("bad \"x\""), two, "o", hide),
       head + "\"event\": \"failed\", \"exec_time\": 2, \"stdout\": \"o\", "
              "\"message\": \"bad \\\"x\\\"\" }\n"},
      {"time limit exceeded", result(check("a"), TestOutcome::time_limit_exceeded(), two, "", hide),
       head + "\"event\": \"failed\", \"exec_time\": 2, \"reason\": \"time limit exceeded\" }\n"},
      {"ignored without message",
       result(ignored_check("a"), TestOutcome::ignored(), std::nullopt, "", hide),
       head + "\"event\": \"ignored\" }\n"},
      {"ignored with message",
       result(ignored_check("a", "later"), TestOutcome::ignored(), std::nullopt, "", hide),
       head + "\"event\": \"ignored\", \"message\": \"later\" }\n"},
      {"bench",
       result(check("a"), TestOutcome::measured({1250.5, 3, 0, 0}), std::nullopt, "", hide),
       "{ \"type\": \"bench\", \"name\": \"a\", \"median\": 1250.5, \"deviation\": 3 }\n"},
      {"bench with throughput",
       result(check("a"), TestOutcome::measured({7, 0.25, 0, 12}), std::nullopt, "", hide),
       "{ \"type\": \"bench\", \"name\": \"a\", \"median\": 7, \"deviation\": 0.25, "
       "\"mib_per_second\": 12 }\n"},
  });
}

TEST(JsonWriter, SuiteFinished) {
  RunTally ok;
  ok.passed = 2;
  ok.ignored = 1;
  ok.filtered_out = 4;
  // 250'000'000 ns prints as 0.25; the failed tally leaves run_time unset and its line carries no
  // exec_time pair.
  ok.run_time = Duration::from_nanos(250'000'000);
  RunTally failed;
  failed.failed = 1;
  struct Case {
    // A reference is enough because ok and failed live for the whole loop.
    const RunTally& tally;
    bool success;
    const char* expected;
  } cases[] = {
      {ok, true,
       "{ \"type\": \"suite\", \"event\": \"ok\", \"passed\": 2, \"failed\": 0, \"ignored\": 1, "
       "\"measured\": 0, \"filtered_out\": 4, \"exec_time\": 0.25 }\n"},
      {failed, false,
       "{ \"type\": \"suite\", \"event\": \"failed\", \"passed\": 0, \"failed\": 1, "
       "\"ignored\": 0, \"measured\": 0, \"filtered_out\": 0 }\n"},
  };
  for (const Case& c : cases) {
    Capture out;
    JsonWriter writer(out.plain());
    auto result = writer.on_run_finish(c.tally);
    ASSERT_TRUE(result.ok());
    // value() is true only for the tally with no failure.
    EXPECT_EQ(result.value(), c.success);
    EXPECT_EQ(out.text(), c.expected);
  }
}

// Every event of one run and one listing, whatever bytes the names, messages and output hold, is
// one line that a real JSON parser accepts.
TEST(JsonWriter, EveryLineIsValidJsonForHostileTexts) {
  // Skips rather than fails where python3 is absent, since the check needs a real JSON parser.
  if (!testing::tool_available("python3")) GTEST_SKIP() << "python3 is not installed";
  // The first text is built with its length so its NUL stays; the others mix quotes, controls,
  // malformed UTF-8 and valid multi-byte characters.
  const std::string nasty[] = {
      std::string("nul\x00 esc\x1b[31m del\x7f", 18),
      "quote\" back\\ slash/ tab\t cr\r lf\n",
      "invalid \xFF\xFE \xC3 \xE2\x82 \xED\xA0\x80 \xF5\x80",
      "\xD0\xB8\xD0\xBC\xD1\x8F \xF0\x9F\x98\x80 \xEF\xBF\xBF",
  };
  Capture out;
  JsonWriter writer(out.plain());
  RunTally tally;
  tally.show_output = true;
  ASSERT_TRUE(writer.on_discovery_start().ok());
  for (const std::string& text : nasty) {
    CaseDescriptor d = ignored_check(text, text);
    // The same text also serves as ignore message and source path, so every string field of the
    // discovered line is exercised.
    d.source_file = text;
    ASSERT_TRUE(writer.on_test_discovered(d, "test").ok());
  }
  ASSERT_TRUE(writer.on_discovery_finish(ListingCounts{4, 0, 4}).ok());
  ASSERT_TRUE(writer.on_run_start(4, 1).ok());
  for (const std::string& text : nasty) {
    const CaseDescriptor d = ignored_check(text, text);
    ASSERT_TRUE(writer.on_test_start(d).ok());
    ASSERT_TRUE(writer.on_timeout(d).ok());
    for (const TestOutcome& o : {TestOutcome::passed(), TestOutcome::failed_with(text),
                                 TestOutcome::ignored(), TestOutcome::time_limit_exceeded()}) {
      // Each text gets a start, a timeout and four results, with show_output set so the passing
      // result writes stdout too.
      ASSERT_TRUE(writer.on_result(d, o, Duration{0, 1}, text, tally).ok());
    }
  }
  tally.run_time = Duration{3, 5};
  ASSERT_TRUE(writer.on_run_finish(tally).ok());

  // Strict UTF-8 decoding, one object per line, and the number of lines.
  const std::string script =
      "import json,sys\n"
      "lines = sys.stdin.buffer.read().decode('utf-8', 'strict').split('\\n')\n"
      "assert lines[-1] == ''\n"
      "objs = [json.loads(l) for l in lines[:-1]]\n"
      "assert all(isinstance(o, dict) for o in objs)\n"
      "assert objs[1]['name'] == 'nul\\x00 esc\\x1b[31m del\\x7f'\n"
      "assert objs[1]['ignore_message'] == objs[1]['name']\n"
      "print(len(objs))\n";
  std::string output;
  // The script holds no double quotes, so wrapping it in them for the shell leaves it whole; the
  // captured output is fed on stdin.
  const int status = testing::run_tool("python3 -c \"" + script + "\"", out.text(), output);
  EXPECT_EQ(status, 0) << output;
  // 32 lines: discovery start, four discovered, completed, run start, four texts times six events
  // and the suite finish, 1+4+1+1+24+1; index 0 is the discovery start, so objs[1] is the first
  // discovered line.
  EXPECT_EQ(output, "32\n");
}

}  // namespace
}  // namespace runner
