/*
 * Tests format_backtrace, first on hand-made frame lists and then on real panics. The full style
 * numbers every frame and prints inlined symbols under one number with their locations; the brief
 * style keeps only the frames from just inside the panic machinery out to the check entry. The
 * real-backtrace tests run a panicking check in a death-test child and match the report it writes
 * to standard error. A child is used because TEST_BACKTRACE is read into process-wide settings and
 * the hint is given once per process.
 */
#include "engine/panic/backtrace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <regex>

#include "cli/settings.h"
#include "core/text.h"
#include "engine/capture/capture.h"
#include "runner/panic.h"
#include "unit/engine/check_runs.h"

namespace runner {
namespace {

// The one symbol has no file, line or column, so only its name is printed.
StackFrame frame(std::string function, FrameRole role = FrameRole::ordinary) {
  return StackFrame{role, {FrameSymbol{std::move(function), "", 0, 0}}};
}

// A panic entry and a check entry enclose three frames. One of them holds an inlined function with
// the function it was inlined into, and one has no name. Frames outside the two entries are the
// ones the brief style drops.
std::vector<StackFrame> sample_stack() {
  std::vector<StackFrame> frames = {
      frame("capture"),
      frame("runner::detail::panic_with_payload", FrameRole::panic_entry),
      frame("runner::panic"),
      StackFrame{FrameRole::ordinary,
                 {FrameSymbol{"inlined_helper", "src/a.cpp", 12, 7},
                  FrameSymbol{"check_body", "src/a.cpp", 30, 0}}},
      frame(""),
      frame("runner::call_check_body", FrameRole::check_entry),
      frame("job"),
      frame("thread_start"),
  };
  return frames;
}

TEST(FormatBacktrace, FullShowsEveryFrame) {
  // A column of 0 is left out, so check_body prints as src/a.cpp:30. Later symbols of the same
  // frame get no number, and an empty name prints as <unknown>.
  EXPECT_EQ(format_backtrace(sample_stack(), BacktraceStyle::full),
            "stack backtrace:\n"
            "   0: capture\n"
            "   1: runner::detail::panic_with_payload\n"
            "   2: runner::panic\n"
            "   3: inlined_helper\n"
            "             at src/a.cpp:12:7\n"
            "      check_body\n"
            "             at src/a.cpp:30\n"
            "   4: <unknown>\n"
            "   5: runner::call_check_body\n"
            "   6: job\n"
            "   7: thread_start\n");
}

TEST(FormatBacktrace, BriefShowsTheCheckFramesOnly) {
  const std::string note =
      "note: Some details are omitted, run with `TEST_BACKTRACE=full` for a verbose backtrace.\n";
  // Brief output starts after the panic entry frame, stops before the check entry, numbers the
  // kept frames from 0 and ends with the note.
  EXPECT_EQ(format_backtrace(sample_stack(), BacktraceStyle::brief),
            "stack backtrace:\n"
            "   0: runner::panic\n"
            "   1: inlined_helper\n"
            "             at src/a.cpp:12:7\n"
            "      check_body\n"
            "             at src/a.cpp:30\n"
            "   2: <unknown>\n" +
                note);

  // A second panic machinery entry outward of a check entry: the frames between are counted.
  std::vector<StackFrame> nested = {
      frame("inner", FrameRole::panic_entry),
      frame("a"),
      frame("entry", FrameRole::check_entry),
      frame("x"),
      frame("y"),
      frame("outer", FrameRole::panic_entry),
      frame("b"),
      frame("entry", FrameRole::check_entry),
      frame("z"),
  };
  // x and y lie between the first check entry and the next panic entry, so 2 frames are reported
  // as omitted. After x is erased, 1 remains and is written in the singular.
  EXPECT_EQ(format_backtrace(nested, BacktraceStyle::brief),
            "stack backtrace:\n   0: a\n      [... omitted 2 frames ...]\n   1: b\n" + note);
  nested.erase(nested.begin() + 4);
  EXPECT_EQ(format_backtrace(nested, BacktraceStyle::brief),
            "stack backtrace:\n   0: a\n      [... omitted 1 frame ...]\n   1: b\n" + note);

  // At most 101 frames are looked at.
  std::vector<StackFrame> deep = {frame("panic", FrameRole::panic_entry)};
  // There is a panic entry and 150 frames but no check entry. The frames after the entry are
  // numbered 0 to 99, so with the entry 101 frames are looked at.
  for (int i = 0; i < 150; ++i) deep.push_back(frame("f"));
  std::string text = format_backtrace(deep, BacktraceStyle::brief);
  EXPECT_NE(text.find(" 99: f\n"), std::string::npos);
  EXPECT_EQ(text.find("100: f\n"), std::string::npos);
}

}  // namespace

namespace backtrace_probe {
// Kept out of line so that it appears as a frame under its own name in a real backtrace.
[[gnu::noinline]] CheckResult panics_for_backtrace() {
  panic("traced");
}
}  // namespace backtrace_probe

namespace {
using backtrace_probe::panics_for_backtrace;

// Runs in a child process so that TEST_BACKTRACE is read fresh: prints the captured report.
[[noreturn]] void report_with_backtrace(const char* setting) {
  // The setting is changed before the process settings are read, because those are taken from the
  // environment.
  setenv("TEST_BACKTRACE", setting, 1);
  set_process_settings(read_process_settings(env_text));
  TestCase test_case{CaseDescriptor{.name = "traced_check"}, TestBody::check(panics_for_backtrace),
                     nullptr};
  auto run = testing_support::run_check(test_case);
  std::cerr << run.record.captured_output;
  // Exiting with 0 right after printing lets the death test judge only the text written to
  // standard error.
  std::exit(0);
}

class RealBacktrace : public testing::Test {
 protected:
  // The threadsafe style runs each death test in a newly executed copy of the test binary, so the
  // child starts with fresh process-wide state.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(RealBacktrace, BriefNamesTheCheckFunctionAndStopsAtTheEntryPoint) {
  // The report holds the thread header, the message, the trace from runner::panic to the probe
  // with an optional location line, and then the note. The anchors allow nothing after it.
  EXPECT_EXIT(report_with_backtrace("1"), testing::ExitedWithCode(0),
              "^\nthread 'traced_check' \\([0-9]+\\) panicked at [^\n]*backtrace_test.cpp:[0-9]+:"
              "[0-9]+:\ntraced\nstack backtrace:\n   0: runner::panic[^\n]*\n.*"
              "   [0-9]: runner::backtrace_probe::panics_for_backtrace\\(\\)\n"
              "( +at [^\n]*backtrace_test.cpp:[0-9]+\n)?"
              "note: Some details are omitted, run with `TEST_BACKTRACE=full` for a verbose "
              "backtrace.\n$");
}

// Line tables alone (clang's -g1) name a function that others were inlined into without its
// namespace.
TEST_F(RealBacktrace, FullShowsTheFramesAroundTheCheck) {
  // Unlike the brief style, the full trace goes on past the probe to call_check_body.
  EXPECT_EXIT(report_with_backtrace("full"), testing::ExitedWithCode(0),
              "^\nthread 'traced_check' [^\n]*\ntraced\nstack backtrace:\n   0: .*"
              "panics_for_backtrace\\(\\).*\n +([0-9]+: )?(runner::)?call_check_body.*$");
}

// The library's own frames name their files from the source root, whichever compiler and debug
// information format built it (joined twice, they read runner/runner/...).
TEST_F(RealBacktrace, LibraryFramesNameTheirFilesFromTheSourceRoot) {
  // The location after call_check_body must begin at runner/, not at an absolute path.
  EXPECT_EXIT(report_with_backtrace("full"), testing::ExitedWithCode(0),
              "\n +([0-9]+: )?(runner::)?call_check_body[^\n]*\n"
              " +at runner/engine/check/check_entry\\.cpp:[0-9]+\n");
}

// "0" switches backtraces off, which leaves the one-time hint like an absent setting.
TEST_F(RealBacktrace, ZeroWritesOnlyTheHint) {
  // The expression is anchored at both ends, so no trace lines may appear.
  EXPECT_EXIT(report_with_backtrace("0"), testing::ExitedWithCode(0),
              "^\nthread 'traced_check' \\([0-9]+\\) panicked at [^\n]*\ntraced\n"
              "note: run with `TEST_BACKTRACE=1` environment variable to display a backtrace\n$");
}

// Without the setting the hint is written by the first report of the process only.
[[noreturn]] void two_reports_without_setting() {
  unsetenv("TEST_BACKTRACE");
  TestCase test_case{CaseDescriptor{.name = "traced_check"}, TestBody::check(panics_for_backtrace),
                     nullptr};
  std::string first = testing_support::run_check(test_case).record.captured_output;
  std::string second = testing_support::run_check(test_case).record.captured_output;
  // The "--" line separates the two captures, so the expression can require the hint after the
  // first report and its absence after the second.
  std::cerr << first << "--\n" << second;
  std::exit(0);
}

TEST_F(RealBacktrace, UnsetWritesTheHintOncePerProcess) {
  EXPECT_EXIT(two_reports_without_setting(), testing::ExitedWithCode(0),
              "^\nthread 'traced_check' \\([0-9]+\\) panicked at [^\n]*\ntraced\n"
              "note: run with `TEST_BACKTRACE=1` environment variable to display a backtrace\n"
              "--\n\nthread 'traced_check' \\([0-9]+\\) panicked at [^\n]*\ntraced\n$");
}

}  // namespace
}  // namespace runner
