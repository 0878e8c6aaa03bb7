// What checks do to the process they share with the run: change its standard streams, fork,
// leave printing threads behind, end in std::terminate, crash it. Other checks keep their own
// reports, byte for byte, and the machine-read streams stay whole.
#include <gtest/gtest.h>
#include <signal.h>

#include <map>
#include <string>
#include <vector>

#include "support/golden.h"
#include "support/process.h"

namespace {

using test_support::fixture;
using test_support::mask_times;
using test_support::pipe_to;
using test_support::run;
using test_support::RunResult;

struct Mode {
  const char* name;
  std::map<std::string, std::string> env;
};

const Mode kModes[] = {{"in-process", {}}, {"supervised", {{"TEST_SUPERVISE", "1"}}}};

// Every line of the stream is one JSON document, and there are `lines` of them.
const std::string kJsonLines =
    "python3 -c 'import json,sys\n"
    "lines=sys.stdin.buffer.read().decode(\"utf-8\").splitlines()\n"
    "[json.loads(l) for l in lines]\n"
    "print(len(lines))' | grep -qx ";

RunResult run_format(const std::string& name, const std::string& format,
                     std::vector<std::string> args, std::map<std::string, std::string> env) {
  args.insert(args.begin(), {"-Z", "unstable-options", "--format", format});
  env["TEST_ALLOW_UNSTABLE"] = "1";
  return run(fixture(name), {.args = std::move(args), .env = std::move(env)});
}

// Each check that changes the streams passes; the check after it prints every way and fails,
// and its block holds exactly its own text.
TEST(ProcessState, StreamChangesStayWithTheCheckThatMadeThem) {
  for (const Mode& mode : kModes) {
    SCOPED_TRACE(mode.name);
    RunResult r = run(fixture("stdio_state"), {.args = {"--test-threads", "1"}, .env = mode.env});
    EXPECT_EQ(r.exit_code, 101) << mode.name;
    EXPECT_EQ(r.err, "") << mode.name;
    EXPECT_GOLDEN("process_state/stdio_state.txt", mask_times(r.out));

    RunResult json = run_format("stdio_state", "json", {"--test-threads", "1"}, mode.env);
    EXPECT_EQ(pipe_to(kJsonLines + "26", json.out), 0) << mode.name << "\n" << json.out;
    EXPECT_EQ(json.err, "") << mode.name;
    RunResult junit = run_format("stdio_state", "junit", {"--test-threads", "1"}, mode.env);
    EXPECT_EQ(pipe_to("xmllint --noout -", junit.out), 0) << mode.name << "\n" << junit.out;
    EXPECT_EQ(junit.err, "") << mode.name;
  }
}

// Wide output follows a check's fclose and freopen of its standard streams as narrow output
// does, and the change stays with that check.
TEST(ProcessState, WideOutputFollowsClosedAndReopenedStreams) {
  for (const Mode& mode : kModes) {
    SCOPED_TRACE(mode.name);
    RunResult r =
        run(fixture("wide_stream_changes"), {.args = {"--test-threads", "1"}, .env = mode.env});
    EXPECT_EQ(r.exit_code, 101);
    EXPECT_EQ(r.err, "");
    EXPECT_GOLDEN("process_state/wide_stream_changes.txt", mask_times(r.out));
  }
}

// With several checks at once the reports stay well-formed.
TEST(ProcessState, StreamChangesInParallelKeepTheStreamsWhole) {
  RunResult json = run_format("stdio_state", "json", {"--test-threads", "4"}, {});
  EXPECT_EQ(pipe_to(kJsonLines + "26", json.out), 0) << json.out;
  EXPECT_EQ(json.err, "");
}

// The child of a fork keeps its own exit status and writes to the descriptors it inherited: its
// printf and std::cout text, flushed at its exit, lands in the report stream, as without capture.
TEST(ProcessState, ForkedChildrenAreLeftToTheCLibrary) {
  for (Mode mode : kModes) {
    SCOPED_TRACE(mode.name);
    // In a sanitizer build the leak check that a child's exit runs would count the memory of
    // the parent's threads and change the child's status.
    mode.env["ASAN_OPTIONS"] = "detect_leaks=0";
    RunResult r = run(fixture("forked_child"), {.args = {"--test-threads", "1"}, .env = mode.env});
    EXPECT_EQ(r.exit_code, 101) << mode.name;
    EXPECT_EQ(r.err, "child stderr\ngrandchild cerr\n") << mode.name;
    EXPECT_GOLDEN("process_state/forked_child.txt", mask_times(r.out));

    // Without the check whose child prints on standard output the JSON stream stays whole.
    RunResult json = run_format("forked_child", "json",
                                {"--test-threads", "1", "--skip", "child_exits_zero"}, mode.env);
    EXPECT_EQ(pipe_to(kJsonLines + "6", json.out), 0) << mode.name << "\n" << json.out;
  }
}

TEST(ProcessState, LateOutputOfAThreadGoesToStandardErrorNamingItsCheck) {
  for (const Mode& mode : kModes) {
    SCOPED_TRACE(mode.name);
    RunResult r = run(fixture("late_output"), {.args = {"--test-threads", "1"}, .env = mode.env});
    EXPECT_EQ(r.exit_code, 101) << mode.name;
    EXPECT_EQ(r.err,
              "---- late output of test 'a_leaves_printer_behind' (a thread it started) ----\n"
              "late printf 0\nlate printf 1\nlate printf 2\nlate cout\nlate runner::print\n")
        << mode.name;
    EXPECT_GOLDEN("process_state/late_output.txt", mask_times(r.out));

    RunResult json = run_format("late_output", "json", {"--test-threads", "1"}, mode.env);
    EXPECT_EQ(pipe_to(kJsonLines + "6", json.out), 0) << mode.name << "\n" << json.out;
  }
}

// The captured output of a check ending in std::terminate is in its crash report on standard
// error; the report on standard output holds nothing of it and is finished before the abort.
TEST(ProcessState, TerminateKeepsTheReportStreamClean) {
  RunResult r = run(fixture("fatal"), {.args = {"--test-threads", "1", "--exact",
                                                "throws_through_noexcept"}});
  EXPECT_EQ(r.signal, SIGABRT);
  EXPECT_GOLDEN("process_state/terminate.txt", mask_times(r.out));
  const std::string start =
      "\n---- throws_through_noexcept stdout ----\ncaptured before terminate\n"
      "\nthread 'throws_through_noexcept' (<TID>) panicked at <unknown>:0:0:\n"
      "std::runtime_error: escaped noexcept\n"
      "note: run with `TEST_BACKTRACE=1` environment variable to display a backtrace\n"
      "\nfatal error: test 'throws_through_noexcept' aborted: a panic could not be caught\n";
  // Sanitizer builds may add their own words after the report.
  EXPECT_EQ(mask_times(r.err).substr(0, start.size()), start) << r.err;

  for (const char* format : {"json", "junit"}) {
    RunResult streamed =
        run_format("fatal", format, {"--test-threads", "1", "--exact", "throws_through_noexcept"},
                   {});
    EXPECT_EQ(streamed.out.find("captured before terminate"), std::string::npos)
        << format << "\n" << streamed.out;
    EXPECT_NE(streamed.err.find("captured before terminate"), std::string::npos) << format;
  }
  RunResult json = run_format("fatal", "json",
                              {"--test-threads", "1", "--exact", "throws_through_noexcept"}, {});
  EXPECT_EQ(pipe_to(kJsonLines + "4", json.out), 0) << json.out;

  // Supervised, the worker hands the same report to the first process, which shows it in the
  // check's failure block and closes the report.
  RunResult supervised =
      run(fixture("fatal"), {.args = {"--test-threads", "1", "--exact", "throws_through_noexcept"},
                             .env = {{"TEST_SUPERVISE", "1"}}});
  EXPECT_EQ(supervised.exit_code, 101);
  EXPECT_GOLDEN("process_state/terminate_supervised.txt", mask_times(supervised.out));
  RunResult supervised_json =
      run_format("fatal", "json", {"--test-threads", "1", "--exact", "throws_through_noexcept"},
                 {{"TEST_SUPERVISE", "1"}});
  EXPECT_EQ(pipe_to(kJsonLines + "4", supervised_json.out), 0) << supervised_json.out;
}

// Before the process dies of a crash, the failures already known are reported as the end of a
// run reports them, the crashed check among them, and the JSON and JUnit reports are closed.
TEST(ProcessState, CrashReportsWhatTheRunKnows) {
  RunResult r = run(fixture("crash_after_failures"), {.args = {"--test-threads", "1"}});
  EXPECT_EQ(r.signal, SIGSEGV) << r.exit_code;
  EXPECT_GOLDEN("process_state/crash_after_failures.txt", mask_times(r.out));
  const std::string crash =
      "\n---- d_writes_near_null stdout ----\nd printed\n"
      "\nfatal error: test 'd_writes_near_null' crashed: SIGSEGV (invalid memory reference)\n";
  EXPECT_EQ(r.err.substr(0, crash.size()), crash) << r.err;

  RunResult json = run_format("crash_after_failures", "json", {"--test-threads", "1"}, {});
  EXPECT_EQ(json.signal, SIGSEGV);
  EXPECT_GOLDEN("process_state/crash_after_failures_json.txt", mask_times(json.out));
  EXPECT_EQ(pipe_to(kJsonLines + "10", json.out), 0) << json.out;
  RunResult junit = run_format("crash_after_failures", "junit", {"--test-threads", "1"}, {});
  EXPECT_EQ(junit.signal, SIGSEGV);
  EXPECT_GOLDEN("process_state/crash_after_failures_junit.txt", mask_times(junit.out));
  EXPECT_EQ(pipe_to("xmllint --noout -", junit.out), 0) << junit.out;

  // Supervised, the run goes on after the crash: every check is reported.
  RunResult supervised = run_format("crash_after_failures", "json", {"--test-threads", "1"},
                                    {{"TEST_SUPERVISE", "1"}});
  EXPECT_EQ(supervised.exit_code, 101);
  EXPECT_EQ(pipe_to(kJsonLines + "12", supervised.out), 0) << supervised.out;
  RunResult supervised_junit = run_format("crash_after_failures", "junit", {"--test-threads", "1"},
                                          {{"TEST_SUPERVISE", "1"}});
  EXPECT_EQ(pipe_to("xmllint --noout -", supervised_junit.out), 0) << supervised_junit.out;
}

// A check that calls exit ends the run as a crash does: the failures already known and the
// check itself are reported, the JSON and JUnit reports are closed, and the status is 101.
TEST(ProcessState, ExitReportsWhatTheRunKnows) {
  const std::vector<std::string> one_thread = {"--test-threads", "1", "--skip", "beside_"};
  RunResult r = run(fixture("exit_after_failures"), {.args = one_thread});
  EXPECT_EQ(r.exit_code, 101) << r.signal;
  EXPECT_GOLDEN("process_state/exit_after_failures.txt", mask_times(r.out));
  EXPECT_EQ(r.err,
            "\n---- d_calls_exit stdout ----\nd printed\n"
            "\nfatal error: test 'd_calls_exit' called exit(3)\n");

  RunResult json = run_format("exit_after_failures", "json", one_thread, {});
  EXPECT_EQ(json.exit_code, 101);
  EXPECT_GOLDEN("process_state/exit_after_failures_json.txt", mask_times(json.out));
  EXPECT_EQ(pipe_to(kJsonLines + "10", json.out), 0) << json.out;
  RunResult junit = run_format("exit_after_failures", "junit", one_thread, {});
  EXPECT_EQ(junit.exit_code, 101);
  EXPECT_GOLDEN("process_state/exit_after_failures_junit.txt", mask_times(junit.out));
  EXPECT_EQ(pipe_to("xmllint --noout -", junit.out), 0) << junit.out;

  // Supervised, the run goes on after the exit: every check is reported.
  RunResult supervised =
      run_format("exit_after_failures", "json", one_thread, {{"TEST_SUPERVISE", "1"}});
  EXPECT_EQ(supervised.exit_code, 101);
  EXPECT_EQ(pipe_to(kJsonLines + "12", supervised.out), 0) << supervised.out;

  // At two threads, a check still running beside the one that exits is reported interrupted
  // with what it printed so far; the exit came from a thread the other check started.
  RunResult beside =
      run(fixture("exit_after_failures"), {.args = {"--test-threads", "2", "beside_"}});
  EXPECT_EQ(beside.exit_code, 101) << beside.signal;
  EXPECT_GOLDEN("process_state/exit_beside_a_running_check.txt", mask_times(beside.out));
  EXPECT_EQ(beside.err,
            "\nfatal error: test 'beside_b_quick_exits_on_a_thread' called quick_exit(0) on a "
            "thread it started\n");
  RunResult beside_json =
      run_format("exit_after_failures", "json", {"--test-threads", "2", "beside_"}, {});
  EXPECT_EQ(pipe_to(kJsonLines + "6", beside_json.out), 0) << beside_json.out;
}

// Without capture, on a pipe, the checks' C stdio and iostream text and the runner's lines come
// out in the order they happened.
TEST(ProcessState, NoCaptureKeepsTheOrderOnAPipe) {
  for (const Mode& mode : kModes) {
    SCOPED_TRACE(mode.name);
    RunResult r = run(fixture("no_capture_order"),
                      {.args = {"--test-threads", "1", "--no-capture"}, .env = mode.env});
    EXPECT_EQ(r.exit_code, 101) << mode.name;
    EXPECT_GOLDEN("process_state/no_capture_order.txt", mask_times(r.out));
  }
}

}  // namespace
