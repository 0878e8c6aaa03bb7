// Output capture in real runs: threads a check starts, checks printing at the same time, and
// capture switched off.
#include <gtest/gtest.h>

#include <regex>

#include "support/golden.h"
#include "support/process.h"

namespace {

using test_support::fixture;
using test_support::mask_times;
using test_support::run;
using test_support::same_columns;

// The backtrace hint that follows a panic report; in the concurrent test only one of the two
// reports carries it.
const std::string kNote =
    "note: run with `TEST_BACKTRACE=1` environment variable to display a backtrace\n";

// The panic report expected from the capture fixture at a given line and column 16. The thread id
// and source directory are the placeholders that mask_times leaves. It is passed through
// same_columns, like the output it is compared with.
std::string report(const std::string& thread, int line, const std::string& message) {
  return same_columns("\nthread '" + thread +
                      "' (<TID>) panicked at <SRC>/tests/fixtures/capture.cpp:" +
                      std::to_string(line) + ":16:\n" + message + "\n");
}

// The summary of a failed run, with ignored and measured always zero. Since one selected check
// leaves 2 filtered out and two leave 1, the fixture has three checks.
std::string summary(int passed, int failed, int filtered_out) {
  return "\ntest result: FAILED. " + std::to_string(passed) + " passed; " + std::to_string(failed) +
         " failed; 0 ignored; 0 measured; " + std::to_string(filtered_out) +
         " filtered out; finished in <TIME>s\n\n";
}

// Lines from the check itself, from std::thread, from std::async and from pthread_create must all
// land in the check's stdout block, in that order and before its panic report.
TEST(Capture, OutputOfThreadsTheCheckStartsLandsInItsFailureBlock) {
  auto r = run(fixture("capture"), {.args = {"--test-threads", "1", "prints_from_threads"}});
  EXPECT_EQ(r.exit_code, 101);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(same_columns(mask_times(r.out)),
            "\nrunning 1 test\ntest prints_from_threads ... FAILED\n\nfailures:\n\n"
            "---- prints_from_threads stdout ----\n"
            "from the check\nfrom std::thread\nfrom std::async\nfrom pthread_create\n" +
                report("prints_from_threads", 41, "show the output") + kNote +
                "\n\nfailures:\n    prints_from_threads\n" + summary(0, 1, 2));
}

// Each of two checks that print at the same time sees only its own lines.
TEST(Capture, ConcurrentChecksKeepTheirOutputApart) {
  // Two threads and the filter "printer_" run printer_left and printer_right at the same time.
  auto r = run(fixture("capture"), {.args = {"--test-threads", "2", "printer_"}});
  EXPECT_EQ(r.exit_code, 101);
  EXPECT_EQ(r.err, "");
  auto block = [](const std::string& word, bool first_report) {
    std::string text = "---- printer_" + word + " stdout ----\n";
    for (int i = 0; i < 100; ++i) text += word + " " + std::to_string(i) + "\n";
    return text + report("printer_" + word, 29, word + " done") + (first_report ? kNote : "");
  };
  // Which one finishes first decides the order of the lines and which report has the note.
  auto expected = [&](const std::string& first, const std::string& second, bool note_on_left) {
    // The block that gets the note is the left one when note_on_left is true and the right one
    // otherwise, whichever of them is printed first.
    return "\nrunning 2 tests\ntest printer_" + first + " ... FAILED\ntest printer_" + second +
           " ... FAILED\n\nfailures:\n\n" + block(first, note_on_left == (first == "left")) + "\n" +
           block(second, note_on_left == (second == "left")) +
           "\n\nfailures:\n    printer_left\n    printer_right\n" + summary(0, 2, 1);
  };
  std::string out = same_columns(mask_times(r.out));
  // All four combinations of finishing order and note placement are accepted. Any interleaving,
  // such as a line of one check in the other's block, matches none of them.
  EXPECT_TRUE(out == expected("left", "right", true) || out == expected("left", "right", false) ||
              out == expected("right", "left", true) || out == expected("right", "left", false))
      << out;
}

// Each way of turning capture off: both spellings of the flag, and TEST_NOCAPTURE set to anything
// but "0", even the empty string.
TEST(Capture, NoCaptureWritesStraightToTheStreams) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
  };
  const Case cases[] = {
      {"--no-capture", {"--no-capture"}, {}},
      {"--nocapture", {"--nocapture"}, {}},
      {"TEST_NOCAPTURE", {}, {{"TEST_NOCAPTURE", "1"}}},
      {"TEST_NOCAPTURE empty", {}, {{"TEST_NOCAPTURE", ""}}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    // The case's own arguments come before the thread count and the filter.
    args.insert(args.end(), {"--test-threads", "1", "prints_from_threads"});
    auto r = run(fixture("capture"), {.args = args, .env = c.env});
    EXPECT_EQ(r.exit_code, 101) << c.what;
    // The check's lines come between its name and its result; the failure section has no block.
    EXPECT_EQ(mask_times(r.out),
              "\nrunning 1 test\ntest prints_from_threads ... "
              "from the check\nfrom std::thread\nfrom pthread_create\nFAILED\n"
              "\nfailures:\n\nfailures:\n    prints_from_threads\n" +
                  summary(0, 1, 2))
        << c.what;
    // Without capture the std::async line goes to standard error, just before the panic report,
    // while the other three lines stay on standard output.
    EXPECT_EQ(same_columns(mask_times(r.err)),
              "from std::async\n" + report("prints_from_threads", 41, "show the output") + kNote)
        << c.what;
  }
  // "0" leaves capture on.
  auto on = run(fixture("capture"), {.args = {"--test-threads", "1", "prints_from_threads"},
                                     .env = {{"TEST_NOCAPTURE", "0"}}});
  // With capture left on, the panic report is captured too, so standard error stays empty.
  EXPECT_EQ(on.err, "");
  EXPECT_NE(on.out.find("---- prints_from_threads stdout ----\nfrom the check\n"),
            std::string::npos)
      << on.out;
}

}  // namespace
