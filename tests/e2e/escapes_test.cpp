// What a check writes or does outside the runner's own interfaces: C stdio output, fatal
// signals, exit calls, an ended thread, a panic caught while another one unwinds.
#include <gtest/gtest.h>
#include <string.h>

#include <csignal>
#include <regex>

#include "core/sanitized_build.h"
#include "support/golden.h"
#include "support/process.h"

namespace {

using test_support::fixture;
using test_support::mask_times;
using test_support::pipe_to;
using test_support::run;
using test_support::same_columns;
using test_support::TempDir;

constexpr bool kUndefinedBehaviourSanitizer = runner::kUndefinedBehaviourSanitizerBuild;
constexpr bool kSanitized = runner::kSanitizedBuild;

const std::string kNote =
    "note: run with `TEST_BACKTRACE=1` environment variable to display a backtrace\n";

// What one of the c_stdio fixture's checks captures, in order.
std::string stdio_lines(const std::string& word) {
  const char* const ways[] = {"printf", "puts",           "putchar",      "fputs",
                              "fwrite", "fprintf stderr", "putc",         "vprintf",
                              "cout",   "cerr",           "runner::print"};
  std::string text;
  for (int round = 0; round < 3; ++round) {
    std::string prefix = word + " " + std::to_string(round);
    for (const char* way : ways) text += prefix + " " + way + "\n";
    text += prefix + " perror: No such file or directory\n";
    text += prefix + " printf from a started thread\n";
  }
  return text + "plain text\n!\n";
}

std::string stdio_block(const std::string& word, bool with_note) {
  return same_columns("---- stdio_" + word + " stdout ----\n" + stdio_lines(word) +
                      "\nthread 'stdio_" + word +
                      "' (<TID>) panicked at <SRC>/tests/fixtures/c_stdio.cpp:54:16:\n" + word +
                      " done\n" + (with_note ? kNote : ""));
}

test_support::RunResult run_stdio(std::vector<std::string> extra) {
  std::vector<std::string> args = {"-Z", "unstable-options", "--test-threads", "2"};
  args.insert(args.end(), extra.begin(), extra.end());
  return run(fixture("c_stdio"), {.args = args, .env = {{"TEST_ALLOW_UNSTABLE", "1"}}});
}

TEST(CStdio, ChecksPrintingAtOnceKeepEveryLineInOrderUnderTheirOwnName) {
  auto r = run_stdio({});
  EXPECT_EQ(r.exit_code, 101);
  EXPECT_EQ(r.err, "");
  // Which check finishes first decides the order of the blocks and which report has the note.
  auto expected = [](const std::string& first, const std::string& second, bool note_first) {
    return "\nrunning 2 tests\ntest stdio_" + first + " ... FAILED\ntest stdio_" + second +
           " ... FAILED\n\nfailures:\n\n" + stdio_block(first, note_first) + "\n" +
           stdio_block(second, !note_first) +
           "\n\nfailures:\n    stdio_left\n    stdio_right\n\ntest result: FAILED. 0 passed; 2 "
           "failed; 0 ignored; 0 measured; 0 filtered out; finished in <TIME>s\n\n";
  };
  std::string out = same_columns(mask_times(r.out));
  EXPECT_TRUE(out == expected("left", "right", true) || out == expected("left", "right", false) ||
              out == expected("right", "left", true) || out == expected("right", "left", false))
      << out;
}

// The printf calls the fixture makes are the ones users' optimised builds make.
TEST(CStdio, FixtureCallsTheRewrittenAndCheckedForms) {
#if defined(__clang__)
  GTEST_SKIP() << "clang keeps printf as written when it sanitizes";
#endif
  for (const char* symbol : {"puts", "putc", "__printf_chk", "__fprintf_chk", "__vfprintf_chk"}) {
    std::string command =
        "nm -D --undefined-only '" + fixture("c_stdio") + "' | grep -qw '" + symbol + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << symbol;
  }
}

TEST(CStdio, JsonStreamStaysOneValidObjectPerLine) {
  auto r = run_stdio({"--format", "json"});
  EXPECT_EQ(r.exit_code, 101);
  EXPECT_EQ(r.err, "");
  TempDir dir;
  test_support::write_file(dir.file("left"), stdio_lines("left"));
  test_support::write_file(dir.file("right"), stdio_lines("right"));
  // Every line is read on its own; each failed event carries its check's lines, complete.
  EXPECT_EQ(pipe_to("python3 -c 'import json,sys\n"
                    "seen=set()\n"
                    "for line in sys.stdin.buffer.read().decode(\"utf-8\").splitlines():\n"
                    "  event=json.loads(line)\n"
                    "  if event[\"type\"]==\"test\" and event[\"event\"]==\"failed\":\n"
                    "    word=event[\"name\"][len(\"stdio_\"):]\n"
                    "    expected=open(\"" +
                        dir.path() +
                        "/\"+word).read()\n"
                        "    assert event[\"stdout\"].startswith(expected+\"\\nthread \"), event\n"
                        "    seen.add(word)\n"
                        "assert seen=={\"left\",\"right\"}, seen'",
                    r.out),
            0)
      << r.out;
}

TEST(CStdio, JunitDocumentStaysWellFormed) {
  auto r = run_stdio({"--format", "junit"});
  EXPECT_EQ(r.exit_code, 101);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(pipe_to("xmllint --noout -", r.out), 0) << r.out;
  EXPECT_NE(r.out.find("<![CDATA[left 2 perror: No such file or directory]]>"), std::string::npos);
  EXPECT_NE(r.out.find("<![CDATA[right 2 printf from a started thread]]>"), std::string::npos);
}

// With capture off C stdio is left alone: the lines reach the real descriptors.
TEST(CStdio, NoCaptureLeavesStdioAlone) {
  auto r = run(fixture("c_stdio"), {.args = {"--no-capture", "--test-threads", "2"}});
  EXPECT_EQ(r.exit_code, 101);
  for (const char* line : {"left 0 printf\n", "left 2 putc\n", "plain text\n!\n"}) {
    EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
  }
  for (const char* line :
       {"left 1 fprintf stderr\n", "left 2 perror: No such file or directory\n"}) {
    EXPECT_NE(r.err.find(line), std::string::npos) << line << r.err;
  }
  EXPECT_EQ(r.out.find("---- stdio_left stdout ----"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("\nthread 'stdio_left' ("), std::string::npos) << r.err;
}

// Wide output is captured like narrow output (the C library refuses it on the byte streams that
// route stdout per thread), in the locale's multibyte form ('?' where it has none, as on the
// C library's own wide streams); with capture off it is left alone.
TEST(WideStdio, EveryWayIsCapturedAndLeftAloneWithoutCapture) {
  const std::string lines =
      "wprintf 1\nfwprintf 2\nfwprintf stderr 3\nvwprintf 4\nfputws\nputwchar\n"
      "fputwc stderr\nwcout 5\ncaf\xc3\xa9 \xc3\xa9\ncaf?\nC locale: 5\n";
  auto captured = run(fixture("wide_stdio"), {});
  EXPECT_EQ(captured.exit_code, 101);
  EXPECT_EQ(captured.err, "");
  EXPECT_EQ(same_columns(mask_times(captured.out)),
            same_columns("\nrunning 1 test\ntest wide_every_way ... FAILED\n\nfailures:\n\n"
                         "---- wide_every_way stdout ----\n" +
                         lines +
                         "\nthread 'wide_every_way' (<TID>) panicked at "
                         "<SRC>/tests/fixtures/wide_stdio.cpp:39:16:\nwide done\n" +
                         kNote +
                         "\n\nfailures:\n    wide_every_way\n\ntest result: FAILED. 0 passed; "
                         "1 failed; 0 ignored; 0 measured; 0 filtered out; finished in <TIME>s\n\n"));

  auto direct = run(fixture("wide_stdio"), {.args = {"--no-capture"}});
  EXPECT_EQ(direct.exit_code, 101);
  for (const char* line :
       {"wprintf 1\n", "vwprintf 4\n", "putwchar\n", "wcout 5\n", "caf?\n", "C locale: 5\n"}) {
    EXPECT_NE(direct.out.find(line), std::string::npos) << line << direct.out;
  }
  for (const char* line : {"fwprintf stderr 3\n", "fputwc stderr\n"}) {
    EXPECT_NE(direct.err.find(line), std::string::npos) << line << direct.err;
  }
}

// Checks that end the process: standard error has the check's captured output and the line
// naming it; standard output the report, finished with the check failed.
TEST(ProcessEnds, FatalSignalsAndExitCallsNameTheCheck) {
  struct Case {
    const char* check;
    int signal;  // 0: the process exits
    std::string err_pattern;
    bool skip;                        // a sanitizer owns what happens
    const char* exit_note = nullptr;  // the check's failure message when it exits
  };
  auto output = [](const char* check, const std::string& lines) {
    return std::string("\n---- ") + check + " stdout ----\n" + lines;
  };
  auto before = [](const std::string& what) {
    return "printf before " + what + "\ncout before " + what + "\n";
  };
  // Where the crash happened, in the fixture's own source. Line tables alone (clang's -g1) name
  // no function: the symbol table's name has its namespace and parameters.
  auto at = [](const std::string& line, const std::string& function) {
    return "  at " + std::string(SOURCE_ROOT) + "/tests/fixtures/escapes.cpp:" + line +
           " in ([^\n]*::)?" + function + "(\\([^\n]*\\))?\n";
  };
  const Case cases[] = {
      {"dereferences_null", SIGSEGV,
       output("dereferences_null", before("the crash")) +
           "\nfatal error: test 'dereferences_null' crashed: SIGSEGV \\(invalid memory "
           "reference\\)\n" +
           at("26", "write_near_null") + "  address 0x10 \\(near null\\)\n",
       false},
      {"crashes_on_a_started_thread", SIGSEGV,
       output("crashes_on_a_started_thread",
              before("the crash") + "printf from the started thread\n") +
           "\nfatal error: test 'crashes_on_a_started_thread' crashed on a thread it started: "
           "SIGSEGV \\(invalid memory reference\\)\n" +
           at("26", "write_near_null") + "  address 0x10 \\(near null\\)\n",
       false},
      {"calls_abort", SIGABRT,
       output("calls_abort", before("abort")) +
           "\nfatal error: test 'calls_abort' crashed: SIGABRT \\(aborted\\)\n" +
           at("53", "calls_abort"),
       false},
      // The message of the failed assert is written through stderr, so it is captured too.
      {"fails_c_assert", SIGABRT,
       output("fails_c_assert", before("assert")) +
           "escapes: [^\n]*escapes.cpp:[0-9]+: void fails_c_assert\\(\\): Assertion `1 \\+ 1 == "
           "3' failed.\n"
           "\nfatal error: test 'fails_c_assert' crashed: SIGABRT \\(aborted\\)\n" +
           at("58", "fails_c_assert"),
       false},
      // The undefined-behaviour sanitizer reports the division itself and ends the process.
      {"divides_by_zero", SIGFPE,
       output("divides_by_zero", before("the division")) +
           "\nfatal error: test 'divides_by_zero' crashed: SIGFPE \\(arithmetic exception\\)\n" +
           at("30", "divide"),
       kUndefinedBehaviourSanitizer},
      {"executes_a_trap", SIGILL,
       output("executes_a_trap", before("the trap")) +
           "\nfatal error: test 'executes_a_trap' crashed: SIGILL \\(illegal instruction\\)\n" +
           at("69", "executes_a_trap"),
       false},
      {"calls_exit_zero", 0,
       output("calls_exit_zero", before("exit")) +
           "\nfatal error: test 'calls_exit_zero' called exit\\(0\\)\n",
       false, "process exited: the test called exit(0)"},
      {"quick_exits_on_a_started_thread", 0,
       output("quick_exits_on_a_started_thread", before("quick_exit")) +
           "\nfatal error: test 'quick_exits_on_a_started_thread' called quick_exit\\(3\\) on a "
           "thread it started\n",
       false, "process exited: the test called quick_exit(3) on a thread it started"},
  };
  for (const Case& c : cases) {
    if (c.skip) continue;
    auto r = run(fixture("escapes"), {.args = {"--test-threads", "1", "--exact", c.check}});
    if (c.signal != 0) {
      EXPECT_EQ(r.signal, c.signal) << c.check << " exit " << r.exit_code;
    } else {
      EXPECT_EQ(r.exit_code, 101) << c.check << " signal " << r.signal;
    }
    const std::string note = c.signal != 0 ? "process crashed: signal " + std::to_string(c.signal) +
                                                 " (SIG" + sigabbrev_np(c.signal) + ")"
                                           : c.exit_note;
    const std::string expected_out =
        std::string("\nrunning 1 test\ntest ") + c.check + " ... FAILED\n\nfailures:\n\n---- " +
        c.check + " stdout ----\nnote: " + note + "\n\nfailures:\n    " + c.check +
        "\n\ntest result: FAILED. 0 passed; 1 failed; 0 ignored; 0 measured; 11 filtered out; "
        "finished in <TIME>s\n\n";
    EXPECT_EQ(mask_times(r.out), expected_out) << c.check;
    // Sanitizers may add words of their own after the report.
    std::smatch found;
    EXPECT_TRUE(std::regex_search(r.err, found, std::regex(c.err_pattern)) &&
                found.position(0) == 0 &&
                (kSanitized || found.length(0) == static_cast<long>(r.err.size())))
        << c.check << "\n"
        << r.err;
  }
}

// Without capture there is no output to show; the line still names the check, and what the
// check printed went to the streams as it was written.
TEST(ProcessEnds, ExitWithoutCaptureNamesTheCheck) {
  auto r = run(fixture("escapes"),
               {.args = {"--no-capture", "--test-threads", "1", "--exact", "calls_exit_zero"}});
  EXPECT_EQ(r.exit_code, 101);
  EXPECT_EQ(mask_times(r.out),
            "\nrunning 1 test\ntest calls_exit_zero ... printf before exit\ncout before exit\n"
            "FAILED\n\nfailures:\n\n---- calls_exit_zero stdout ----\nnote: process exited: the "
            "test called exit(0)\n\nfailures:\n    calls_exit_zero\n\ntest result: FAILED. 0 "
            "passed; 1 failed; 0 ignored; 0 measured; 11 filtered out; finished in <TIME>s\n\n");
  EXPECT_EQ(r.err, "\nfatal error: test 'calls_exit_zero' called exit(0)\n");
}

// A check whose thread ends inside its body fails with a message; the run goes on, also once
// such checks have taken every slot.
TEST(ThreadEnds, PthreadExitAndCancellationFailTheCheckAndTheRunGoesOn) {
  for (const char* threads : {"1", "2"}) {
    auto r = run(fixture("escapes"), {.args = {"--test-threads", threads, "ends_its_thread",
                                               "cancels_itself", "passes_after_them"}});
    EXPECT_EQ(r.exit_code, 101) << threads;
    EXPECT_EQ(r.err, "") << threads;
    std::string out = mask_times(r.out);
    auto block = [](const std::string& check, const std::string& what) {
      return "---- " + check + " stdout ----\nprintf before " + what + "\ncout before " + what +
             "\nnote: the test's thread ended without returning (pthread_exit or cancellation)\n";
    };
    const std::string tail =
        "\nfailures:\n\n" + block("cancels_itself", "cancellation") +
        block("ends_its_thread", "pthread_exit") +
        "\nfailures:\n    cancels_itself\n    ends_its_thread\n\ntest result: FAILED. 1 passed; 2 "
        "failed; 0 ignored; 0 measured; 9 filtered out; finished in <TIME>s\n\n";
    ASSERT_GE(out.size(), tail.size()) << out;
    if (std::string(threads) == "1") {
      EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
    } else {
      // In parallel the failures are listed in the order the checks ended.
      EXPECT_NE(out.find(block("cancels_itself", "cancellation")), std::string::npos) << out;
      EXPECT_NE(out.find(block("ends_its_thread", "pthread_exit")), std::string::npos) << out;
      EXPECT_NE(out.find("\ntest result: FAILED. 1 passed; 2 failed; 0 ignored; 0 measured; 9 "
                         "filtered out; finished in <TIME>s\n\n"),
                std::string::npos)
          << out;
    }
    for (const char* line :
         {"test cancels_itself ... FAILED\n", "test ends_its_thread ... FAILED\n",
          "test passes_after_them ... ok\n"}) {
      EXPECT_NE(out.find(line), std::string::npos) << line << out;
    }
  }
}

// A destructor that panics and catches its own panic while the check's panic unwinds: both are
// reported, the second with every frame, and the check fails by the first.
TEST(PanicWhileUnwinding, CaughtInTheDestructorIsNotFatal) {
  auto r = run(
      fixture("escapes"),
      {.args = {"--test-threads", "1", "catches_a_panic_while_unwinding", "passes_after_them"}});
  EXPECT_EQ(r.exit_code, 101);
  EXPECT_EQ(r.err, "");
  std::string out = mask_times(r.out);
  std::smatch found;
  EXPECT_TRUE(std::regex_search(
      out, found,
      std::regex("^\nrunning 2 tests\ntest catches_a_panic_while_unwinding \\.\\.\\. FAILED\n"
                 "test passes_after_them \\.\\.\\. ok\n\nfailures:\n\n"
                 "---- catches_a_panic_while_unwinding stdout ----\n"
                 "printf before the panic\ncout before the panic\n"
                 "\nthread 'catches_a_panic_while_unwinding' \\(<TID>\\) panicked at "
                 "<SRC>/tests/fixtures/escapes.cpp:[0-9]+:[0-9]+:\nthe check's own panic\n" +
                 kNote +
                 "\nthread 'catches_a_panic_while_unwinding' \\(<TID>\\) panicked at "
                 "<SRC>/tests/fixtures/escapes.cpp:[0-9]+:[0-9]+:\npanic inside the cleanup\n"
                 // g++ names a destructor by itself, clang with its class.
                 "stack backtrace:\n(.*\n)* +[0-9]+: ([^\n]*::)?~CleansUpWithAPanic(\\(\\))?\n"
                 "(.*\n)*"
                 "the cleanup caught its own panic\n\n\nfailures:\n"
                 "    catches_a_panic_while_unwinding\n\ntest result: FAILED\\. 1 passed; 1 failed;"
                 " 0 ignored; 0 measured; 10 filtered out; finished in <TIME>s\n\n$")))
      << out;
}

}  // namespace
