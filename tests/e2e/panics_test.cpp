// How checks end abnormally, seen from outside: exceptions that are not runner panics, the
// backtrace styles, and the paths that end the whole process.
#include <gtest/gtest.h>

#include <csignal>
#include <regex>

#include "support/golden.h"
#include "support/process.h"

namespace {

using test_support::fixture;
using test_support::mask_times;
using test_support::run;

bool search(const std::string& text, const std::string& pattern) {
  return std::regex_search(text, std::regex(pattern));
}

TEST(Exceptions, ForeignExceptionsArePanicsAtTheCheckBoundary) {
  auto r = run(fixture("exceptions"), {.args = {"--test-threads", "1", "throws"}});
  EXPECT_EQ(r.exit_code, 101);
  EXPECT_EQ(r.err, "");
  EXPECT_GOLDEN("execution/exceptions.txt", mask_times(r.out));
}

// The failing check's captured output, from the pretty report's failure block.
std::string failure_block(const std::string& out) {
  const std::string start = "---- traced_failure stdout ----\n";
  auto from = out.find(start);
  auto to = out.find("\n\nfailures:\n    traced_failure\n");
  if (from == std::string::npos || to == std::string::npos || to < from) return "<no block>";
  return out.substr(from + start.size(), to - from - start.size());
}

TEST(Backtrace, TheSettingChoosesNoteShortOrFull) {
  const std::string header =
      "\nthread 'traced_failure' \\([0-9]+\\) panicked at [^\n]*/tests/fixtures/"
      "exceptions.cpp:[0-9]+:[0-9]+:\ndeep failure\n";
  const std::string short_note =
      "note: Some details are omitted, run with `TEST_BACKTRACE=full` for a verbose "
      "backtrace.\n";
  struct Case {
    const char* setting;  // nullptr: not set
    std::string pattern;  // the whole block
  };
  const std::string hint =
      "note: run with `TEST_BACKTRACE=1` environment variable to display a backtrace\n";
  // g++'s debug information names the fixture's functions by themselves; where it names none
  // (clang's -g1), the symbol table names them with namespace and parameters.
  const std::string helper = "([^\n]*::)?helper_that_panics(\\(\\))?\n";
  const std::string check = "traced_failure(\\(\\))?\n";
  const Case cases[] = {
      {nullptr, header + hint},
      // "0" switches backtraces off just like an absent setting: the one-time hint remains.
      {"0", header + hint},
      // Short: from the panic function to the check's own function and its adapter; nothing
      // outward of the entry point.
      {"1", header + "stack backtrace:\n   0: runner::panic[^\n]*\n(.*\n)?" + "   [0-9]: " +
                helper + "( +at [^\n]*\n)?" + "   [0-9]: " + check +
                "( +at [^\n]*\n)?(   [0-9]: [^\n]*\n( +at [^\n]*\n)?)*" + short_note},
      {"", header + "stack backtrace:\n   0: runner::panic[^\n]*\n(.*\n)*" + "   [0-9]: " + check +
               "(.*\n)*" + short_note},
      // Full: the frames of the panic machinery and those outward of the check as well.
      {"full", header + "stack backtrace:\n   0: [^\n]*\n(.*\n)*" + " +[0-9]+: " + helper +
                   "(.*\n)*" + " +[0-9]+: " + check + "(.*\n)*" +
                   "[^\n]*call_check_body[^\n]*\n(.*\n)*" + " +[0-9]+: [^\n]+\n" +
                   "( +at [^\n]*\n)?"},
  };
  for (const Case& c : cases) {
    std::map<std::string, std::string> env;
    if (c.setting) env["TEST_BACKTRACE"] = c.setting;
    auto r = run(fixture("exceptions"),
                 {.args = {"--test-threads", "1", "--exact", "traced_failure"}, .env = env});
    EXPECT_EQ(r.exit_code, 101);
    std::string block = failure_block(r.out);
    EXPECT_TRUE(std::regex_match(block, std::regex(c.pattern)))
        << (c.setting ? c.setting : "<unset>") << "\n"
        << block;
  }
}

TEST(Backtrace, ShortStyleStopsAtTheCheckEntryPoint) {
  auto r = run(fixture("exceptions"), {.args = {"--test-threads", "1", "--exact", "traced_failure"},
                                       .env = {{"TEST_BACKTRACE", "1"}}});
  std::string block = failure_block(r.out);
  // Only frame entries count: the checkout path may itself contain one of these words.
  for (const char* outward : {"call_check_body", "run_check_job", "start_thread", "clone"}) {
    std::regex frame(std::string("\n +[0-9]+: [^\n]*") + outward);
    EXPECT_FALSE(std::regex_search(block, frame)) << outward << "\n" << block;
  }
  EXPECT_EQ(block.find("panic_hook"), std::string::npos) << block;
}

// A panic that cannot be caught: the captured output, the panic report last, goes to standard
// error under the check's name, then the run's report is finished and the process aborts.
// Standard error shares the pipe so the order is visible.
TEST(FatalPanics, CapturedOutputThenReportThenAbort) {
  struct Case {
    const char* check;
    std::string pattern;  // everything after the run-start line
  };
  const Case cases[] = {
      {"throws_through_noexcept",
       "test throws_through_noexcept \\.\\.\\. \n---- throws_through_noexcept stdout ----\n"
       "captured before terminate\n"
       "\nthread 'throws_through_noexcept' \\([0-9]+\\) panicked at <unknown>:0:0:\n"
       "std::runtime_error: escaped noexcept\n"
       "note: run with `TEST_BACKTRACE=1` environment variable to display a backtrace\n"
       "\nfatal error: test 'throws_through_noexcept' aborted: a panic could not be caught\n"},
      // The first panic's report was captured; the second one, raised while unwinding, cannot
      // be caught and always carries a full backtrace.
      {"panics_while_unwinding",
       "test panics_while_unwinding \\.\\.\\. \n---- panics_while_unwinding stdout ----\n"
       "captured first\n"
       "\nthread 'panics_while_unwinding' \\([0-9]+\\) panicked at [^\n]*fatal.cpp:[0-9]+:[0-9]+:\n"
       "first panic\n"
       "note: run with `TEST_BACKTRACE=1` environment variable to display a backtrace\n"
       "\nthread 'panics_while_unwinding' \\([0-9]+\\) panicked at [^\n]*fatal.cpp:[0-9]+:[0-9]+:\n"
       // g++ names a destructor by itself, clang with its class.
       "second panic\nstack backtrace:\n   0: (.*\n)* +[0-9]+: ([^\n]*::)?~PanicsWhenDestroyed"
       "(\\(\\))?\n(.*\n)*"},
  };
  for (const Case& c : cases) {
    auto r = run(fixture("fatal"),
                 {.args = {"--test-threads", "1", "--exact", c.check}, .stderr_to_stdout = true});
    EXPECT_EQ(r.signal, SIGABRT) << c.check << " exit " << r.exit_code;
    const std::string start = "\nrunning 1 test\n";
    ASSERT_EQ(r.out.substr(0, start.size()), start) << r.out;
    // Sanitizer builds may add their own words after the report.
    std::smatch found;
    std::string rest = r.out.substr(start.size());
    EXPECT_TRUE(std::regex_search(rest, found, std::regex(c.pattern)) && found.position(0) == 0)
        << c.check << "\n"
        << rest;
    const std::string end = std::string("FAILED\n\nfailures:\n\n---- ") + c.check +
                            " stdout ----\nnote: process crashed: signal 6 (SIGABRT)\n\nfailures:\n    " +
                            c.check + "\n\ntest result: FAILED. 0 passed; 1 failed;";
    EXPECT_NE(rest.find(end), std::string::npos) << rest;
  }
}

TEST(FatalPanics, StackOverflowNamesTheCheckThreadAndAborts) {
  auto r =
      run(fixture("fatal"), {.args = {"--test-threads", "1", "--exact", "overflows_the_stack"}});
  EXPECT_EQ(r.signal, SIGABRT) << "exit " << r.exit_code << "\n" << r.err;
  EXPECT_EQ(mask_times(r.out),
            "\nrunning 1 test\ntest overflows_the_stack ... FAILED\n\nfailures:\n\n"
            "---- overflows_the_stack stdout ----\nnote: process crashed: signal 6 (SIGABRT)\n\n"
            "failures:\n    overflows_the_stack\n\ntest result: FAILED. 0 passed; 1 failed; 0 "
            "ignored; 0 measured; 2 filtered out; finished in <TIME>s\n\n");
  EXPECT_TRUE(search(r.err,
                     "^\nthread 'overflows_the_stack' ran out of stack space\n"
                     "fatal error: stack overflow, aborting\n"))
      << r.err;
}

// The main thread's stack is found differently from a check thread's: an overflow there (in a
// before-all hook) is still named as one.
TEST(FatalPanics, StackOverflowOfTheMainThreadNamesItAndAborts) {
  auto r = run(fixture("main_thread_overflow"), {});
  EXPECT_EQ(r.signal, SIGABRT) << "exit " << r.exit_code << "\n" << r.err;
  EXPECT_EQ(r.out, "\nrunning 1 test\n");
  EXPECT_TRUE(search(r.err,
                     "^\nthread 'main' ran out of stack space\n"
                     "fatal error: stack overflow, aborting\n"))
      << r.err;
  EXPECT_TRUE(search(r.err, "\n  address 0x[0-9a-f]+ \\(stack guard page\\)\n$")) << r.err;
}

}  // namespace
