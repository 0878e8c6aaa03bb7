// Crash reports say where the fault happened: the file, line and function of the check's own
// code (or the function and offset without debug information), the faulting address of a memory
// fault, and with TEST_BACKTRACE the crashing thread's backtrace; in process and supervised.
#include <gtest/gtest.h>
#include <string.h>

#include <csignal>
#include <fstream>
#include <map>
#include <regex>

#include "core/sanitized_build.h"
#include "support/golden.h"
#include "support/process.h"

namespace {

using test_support::fixture;
using test_support::mask_times;
using test_support::run;

// Sanitizer runtimes take these faults over (see sanitizer_reports_test.cpp).
constexpr bool kSanitized = runner::kSanitizedBuild;

const std::string kFaults = "<SRC>/tests/fixtures/crash_sites/faults.cpp";

// The line of faults.cpp marked "fault: {helper}".
int fault_line(const std::string& helper) {
  // Reads the fixture through SOURCE_ROOT, so expected line numbers follow edits to faults.cpp.
  // Expected paths instead carry the "<SRC>" prefix, and are only compared with text passed
  // through normalised().
  std::ifstream source(std::string(SOURCE_ROOT) + "/tests/fixtures/crash_sites/faults.cpp");
  std::string line;
  // Numbering starts at 1 and the first matching line wins. The marker must end the line exactly,
  // so trailing text after "// fault: give_up" would not match.
  for (int number = 1; std::getline(source, line); ++number) {
    if (line.ends_with("// fault: " + helper)) return number;
  }
  // A missing marker is a non-fatal failure. The function returns 0, so the expected text reads
  // ":0" and the comparisons fail as well instead of the test stopping.
  ADD_FAILURE() << "no fault marked " << helper;
  return 0;
}

// Paths, times and the addresses and offsets that change from run to run.
std::string normalised(const std::string& text) {
  // Only hex of five or more digits is masked, so "address 0x7ffc12345000" becomes "address
  // <ADDR>" while "address 0x0 (near null)" stays literal and is checked exactly.
  static const std::regex address(R"(address 0x[0-9a-f]{5,})");
  // Matches an offset only at the end of a line, the "in faults::trap()+0x1a" form printed without
  // debug information; where() expects "+<OFFSET>\n" in its place.
  static const std::regex offset(R"(\+0x[0-9a-f]+\n)");
  std::string s = std::regex_replace(mask_times(text), address, "address <ADDR>");
  return std::regex_replace(s, offset, "+<OFFSET>\n");
}

// One check of the crash_sites fixture: the marker name its fault line carries, the function name
// the report prints, and the signal it dies by. An empty supervised line means the in-process
// first line is expected there too.
struct Case {
  const char* check;
  const char* helper;
  const char* function;
  int signal;
  std::string in_process;  // the report's first line, in process
  std::string supervised;  // and supervised
  std::string address;     // the address line of a memory fault
};

// Only the stack overflow and the two null stores expect an address line; an empty string appends
// nothing to the expected report.
const Case kCases[] = {
    {"aborts", "give_up", "faults::give_up()", SIGABRT,
     "fatal error: test 'aborts' crashed: SIGABRT (aborted)\n", "", ""},
    {"divides_by_zero", "divide", "faults::divide(int, int)", SIGFPE,
     "fatal error: test 'divides_by_zero' crashed: SIGFPE (arithmetic exception)\n", "", ""},
    {"executes_a_trap", "trap", "faults::trap()", SIGILL,
     "fatal error: test 'executes_a_trap' crashed: SIGILL (illegal instruction)\n", "", ""},
    {"fails_an_assert", "check_positive", "faults::check_positive(int)", SIGABRT,
     "fatal error: test 'fails_an_assert' crashed: SIGABRT (aborted)\n", "", ""},
    {"overflows_the_stack", "recurse", "faults::recurse(int)", SIGABRT,
     "thread 'overflows_the_stack' ran out of stack space\nfatal error: stack overflow, aborting\n",
     "fatal error: test 'overflows_the_stack' ran out of stack space\n",
     "  address <ADDR> (stack guard page)\n"},
    {"stores_on_a_started_thread", "store_one", "faults::store_one(int*)", SIGSEGV,
     "fatal error: test 'stores_on_a_started_thread' crashed on a thread it started: SIGSEGV "
     "(invalid memory reference)\n",
     "", "  address 0x0 (near null)\n"},
    {"stores_through_null", "store_one", "faults::store_one(int*)", SIGSEGV,
     "fatal error: test 'stores_through_null' crashed: SIGSEGV (invalid memory reference)\n", "",
     "  address 0x0 (near null)\n"},
};

std::string where(const Case& c, bool debug_info) {
  if (!debug_info) return std::string("  in ") + c.function + "+<OFFSET>\n";
  return "  at " + kFaults + ":" + std::to_string(fault_line(c.helper)) + " in " + c.function +
         "\n";
}

// sigabbrev_np gives the name without its "SIG" prefix, so SIGSEGV (11 on Linux) yields "note:
// process crashed: signal 11 (SIGSEGV)\n".
std::string signal_note(int signal) {
  return "note: process crashed: signal " + std::to_string(signal) + " (SIG" +
         sigabbrev_np(signal) + ")\n";
}

TEST(CrashSites, InProcessTheReportEndsWithWhereTheFaultHappened) {
  if (kSanitized) GTEST_SKIP() << "the sanitizer runtime reports these faults itself";
  for (bool debug_info : {true, false}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(c.check) + (debug_info ? "" : " without debug information"));
      // Each check runs in a process of its own, selected with --exact, once per fixture build.
      auto r = run(fixture(debug_info ? "crash_sites" : "crash_sites_without_debug_info"),
                   {.args = {"--exact", c.check}});
      EXPECT_EQ(r.signal, c.signal);
      const std::string expected = c.in_process + where(c, debug_info) + c.address;
      // The leading "\n" makes the report begin at a line start, and ends_with allows nothing
      // after the address line.
      EXPECT_TRUE(normalised(r.err).ends_with("\n" + expected)) << normalised(r.err);
    }
  }
}

TEST(CrashSites, SupervisedTheCheckFailsWithWhereTheFaultHappened) {
  if (kSanitized) GTEST_SKIP() << "the sanitizer runtime reports these faults itself";
  for (bool debug_info : {true, false}) {
    SCOPED_TRACE(debug_info ? "with debug information" : "without debug information");
    // Supervised, the whole fixture runs in one invocation on one thread. It is expected to exit
    // with 101 rather than die by a signal, with every report on stdout and stderr left empty.
    auto r = run(fixture(debug_info ? "crash_sites" : "crash_sites_without_debug_info"),
                 {.args = {"--test-threads", "1"}, .env = {{"TEST_SUPERVISE", "1"}}});
    EXPECT_EQ(r.exit_code, 101);
    const std::string out = normalised(r.out);
    for (const Case& c : kCases) {
      // Only the stack overflow words its first line differently when supervised.
      const std::string first = c.supervised.empty() ? c.in_process : c.supervised;
      const std::string expected =
          first + where(c, debug_info) + c.address + signal_note(c.signal);
      // find rather than ends_with, because all seven reports share one output.
      EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n" << out;
    }
    EXPECT_EQ(r.err, "");
  }
}

// With TEST_BACKTRACE=1 the crashing thread's stack follows, as a panic's: the check's own frames
// from the fault to the check's body; with `full` every frame from the fault outward.
TEST(CrashSites, TheCrashingThreadsBacktraceFollowsWhenAskedFor) {
  if (kSanitized) GTEST_SKIP() << "the sanitizer runtime reports these faults itself";
  const std::string store = std::to_string(fault_line("store_one"));
  const std::string give_up = std::to_string(fault_line("give_up"));
  // The line within checks.cpp is not pinned; any number matches.
  const std::string checks = "<SRC>/tests/fixtures/crash_sites/checks.cpp:[0-9]+\n";
  const std::string brief_store =
      "fatal error: test 'stores_through_null' crashed: SIGSEGV \\(invalid memory reference\\)\n"
      "  at " + kFaults + ":" + store + " in faults::store_one\\(int\\*\\)\n"
      "  address 0x0 \\(near null\\)\n"
      "stack backtrace:\n"
      "   0: faults::store_one\\(int\\*\\)\n"
      "             at " + kFaults + ":" + store + "\n"
      "   1: stores_through_null\n"
      "             at " + checks +
      "   2: check_adapter<stores_through_null>\n"
      "             at " + checks +
      "note: Some details are omitted, run with `TEST_BACKTRACE=full` for a verbose backtrace.\n";
  // abort() and what it calls are the innermost frames of the full form only.
  const std::string full_abort =
      "fatal error: test 'aborts' crashed: SIGABRT \\(aborted\\)\n"
      "  at " + kFaults + ":" + give_up + " in faults::give_up\\(\\)\n"
      "stack backtrace:\n"
      "   0: [^\n]*\n(.*\n)*"
      "   [0-9]: faults::give_up\\(\\)\n"
      "             at " + kFaults + ":" + give_up + "\n"
      "   [0-9]: aborts\n"
      "             at " + checks + "(.*\n)*"
      " +([0-9]+: )?runner::call_check_body[^\n]*\n(.*\n)*";
  // The pattern is a regex, hence the escaped parentheses and '*'. In process it is anchored from
  // a line start to "$", so the backtrace must end stderr; supervised, it must be followed by the
  // signal note.
  struct Run {
    const char* check;
    const char* style;
    bool supervised;
    std::string pattern;
  };
  const Run runs[] = {
      {"stores_through_null", "1", false, "\n" + brief_store + "$"},
      {"stores_through_null", "1", true, brief_store + "note: process crashed: signal 11"},
      {"aborts", "full", false, "\n" + full_abort + "$"},
      {"aborts", "full", true, full_abort + "note: process crashed: signal 6"},
  };
  for (const Run& run_case : runs) {
    SCOPED_TRACE(std::string(run_case.check) + " TEST_BACKTRACE=" + run_case.style +
                 (run_case.supervised ? " supervised" : ""));
    std::map<std::string, std::string> env = {{"TEST_BACKTRACE", run_case.style}};
    if (run_case.supervised) env["TEST_SUPERVISE"] = "1";
    auto r = run(fixture("crash_sites"), {.args = {"--exact", run_case.check}, .env = env});
    // Supervised reports are read from stdout, in-process ones from stderr, as in the two tests
    // above.
    const std::string text = normalised(run_case.supervised ? r.out : r.err);
    EXPECT_TRUE(std::regex_search(text, std::regex(run_case.pattern))) << text;
  }
}

}  // namespace
