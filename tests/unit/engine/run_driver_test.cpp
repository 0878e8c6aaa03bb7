/*
 * Exercises run_with_writer, verify_tally and name_width. A FakeLauncher's per-name Script decides
 * each check's outcome, output, run time and release point. A RecordingWriter turns every writer
 * callback into a text line and snapshots the tally when the run finishes. Tests compare those
 * lines, the snapshot and the log file contents against fixed expectations. MixedRun supplies a
 * seven-case run in which one case is removed by the skip pattern. Log tests write into the temp
 * directory under a process-specific name and remove the file afterwards.
 */
#include "engine/run/run_driver.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "core/panic_hook.h"
#include "fake_launcher.h"

namespace runner {
namespace {

using namespace std::chrono_literals;
using testing::check_named;
using testing::FakeLauncher;
using testing::outcome_name;
using testing::Script;

// Name and output pair compared by value, so a whole tally list can be checked with one EXPECT_EQ.
struct Entry {
  std::string name;
  std::string output;
  friend bool operator==(const Entry&, const Entry&) = default;
};

// Keeps only each entry's descriptor name and output, in list order, so the comparisons ignore
// every other field.
std::vector<Entry> entries(const std::vector<TallyEntry>& list) {
  std::vector<Entry> out;
  for (const TallyEntry& e : list) out.push_back({std::string(e.descriptor.name), e.output});
  return out;
}

// Records every writer call as a line, and the tally as the closing call saw it.
class RecordingWriter final : public ReportWriter {
 public:
  // One line per writer callback in call order, including a call that answers with an error.
  std::vector<std::string> calls;
  // Captured output exactly as each on_result call received it.
  std::vector<std::string> outputs_at_result;
  // passed + failed + ignored + measured of the tally passed to each on_result, used to show
  // whether a result was counted before it was reported.
  std::vector<std::size_t> counted_at_result;
  std::string fail_on;  // a call line that answers with an output error

  // Copy of the tally taken in on_run_finish, with run_time reduced to whether it was set.
  struct Final {
    std::size_t total, passed, failed, ignored, filtered_out, measured;
    bool has_run_time, show_output;
    std::vector<Entry> successes, failures, ignores, time_failures;
  };
  // Stays empty unless on_run_finish was reached, which the writer-error test relies on.
  std::optional<Final> final;

  IoResult on_discovery_start() override { return record("discovery_start"); }
  IoResult on_test_discovered(const CaseDescriptor& d, std::string_view) override {
    return record("discovered " + std::string(d.name));
  }
  IoResult on_discovery_finish(const ListingCounts&) override { return record("discovery_finish"); }
  IoResult on_run_start(std::size_t count, std::optional<std::uint64_t>) override {
    return record("run_start " + std::to_string(count));
  }
  IoResult on_test_start(const CaseDescriptor& d) override {
    return record("test_start " + std::string(d.name));
  }
  IoResult on_timeout(const CaseDescriptor& d) override {
    return record("timeout " + std::string(d.name));
  }
  // Output and count are stored before record runs, so even a refused result call leaves its
  // entries.
  IoResult on_result(const CaseDescriptor& d, const TestOutcome& outcome,
                     const std::optional<Duration>&, std::string_view output,
                     const RunTally& tally) override {
    outputs_at_result.emplace_back(output);
    counted_at_result.push_back(tally.passed + tally.failed + tally.ignored + tally.measured);
    return record("result " + std::string(d.name) + " " + outcome_name(outcome));
  }
  // The snapshot is taken before recording, so it exists even when this call is refused; otherwise
  // the run counts as a success only if nothing failed.
  IoValue<bool> on_run_finish(const RunTally& t) override {
    final = Final{t.total,
                  t.passed,
                  t.failed,
                  t.ignored,
                  t.filtered_out,
                  t.measured,
                  t.run_time.has_value(),
                  t.show_output,
                  entries(t.successes),
                  entries(t.failures),
                  entries(t.ignores),
                  entries(t.time_failures)};
    IoResult r = record("run_finish");
    if (!r.ok()) return r.error();
    return t.failed == 0;
  }
  IoResult on_merged_doctest_times(double, double) override { return record("doctest_times"); }

 private:
  // The line is stored before it is compared with fail_on, so a refused call still appears as the
  // last entry in calls.
  IoResult record(std::string line) {
    calls.push_back(line);
    if (line == fail_on) return IoError::custom("other", "refused");
    return {};
  }
};

// Five checks with every kind of result, plus one that the skip pattern leaves out.
struct MixedRun {
  FakeLauncher fake;
  std::vector<TestCase> cases;
  RunOptions options;

  // Ignored cases get their flag from the descriptor, while the other outcomes come from scripts.
  // Cases with no script take the launcher's default, which the other tests expect to pass with
  // empty output.
  MixedRun() {
    CaseDescriptor ignored;
    ignored.ignore = true;
    ignored.ignore_message = "too slow";
    CaseDescriptor ignored_plain;
    ignored_plain.ignore = true;
    cases = {check_named("a_pass"),
             check_named("b_fail"),
             check_named("c_fail_message"),
             check_named("d_ignored", ignored),
             check_named("e_ignored_plain", ignored_plain),
             check_named("f_too_long"),
             check_named("g_skipped")};
    // 12'300'000 ns is 12.3 ms, which the log prints as <0.012s>.
    fake.scripts["a_pass"] =
        Script{.output = "hello\n", .exec_time = Duration::from_nanos(12'300'000)};
    fake.scripts["b_fail"] = Script{.outcome = TestOutcome::failed(), .output = "panic report\n"};
    // Duration{2, 0} shows up in the log as <2.000s>.
    fake.scripts["c_fail_message"] = Script{.outcome = TestOutcome::failed_with("boom"),
                                            .output = "printed\n",
                                            .exec_time = Duration{2, 0}};
    fake.scripts["f_too_long"] = Script{.outcome = TestOutcome::time_limit_exceeded(),
                                        .exec_time = Duration::from_millis(1500)};
    // One thread makes results arrive in case order, so the call sequence is fixed.
    options.test_threads = 1;
    // The pattern removes g_skipped, giving run_start 6 and filtered_out 1.
    options.skip = {"skipped"};
  }
};

// Only run events are expected, with no discovery calls. With one thread, each test_start is
// followed directly by its result.
TEST(RunWithWriter, ReportsEveryEventAndKeepsTheTally) {
  MixedRun run;
  run.options.show_output = true;
  RecordingWriter writer;
  IoValue<bool> result = run_with_writer(run.options, run.cases, writer, run.fake.launcher());
  ASSERT_TRUE(result.ok());
  // The run succeeded as I/O, but its value is false because three checks failed.
  EXPECT_FALSE(result.value());
  EXPECT_EQ(
      writer.calls,
      (std::vector<std::string>{
          "run_start 6", "test_start a_pass", "result a_pass passed", "test_start b_fail",
          "result b_fail failed", "test_start c_fail_message", "result c_fail_message failed: boom",
          "test_start d_ignored", "result d_ignored ignored", "test_start e_ignored_plain",
          "result e_ignored_plain ignored", "test_start f_too_long",
          "result f_too_long time limit exceeded", "run_finish"}));
  // Each result is shown before it is counted, and with the output as captured.
  EXPECT_EQ(writer.counted_at_result, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5}));
  // Index 2 is c_fail_message: the writer gets the raw output, without the note that the tally's
  // failure entry adds.
  EXPECT_EQ(writer.outputs_at_result[2], "printed\n");

  ASSERT_TRUE(writer.final.has_value());
  const auto& t = *writer.final;
  // 6 is seven cases minus the skipped one; f_too_long is counted among the 3 failed.
  EXPECT_EQ(t.total, 6u);
  EXPECT_EQ(t.passed, 1u);
  EXPECT_EQ(t.failed, 3u);
  EXPECT_EQ(t.ignored, 2u);
  EXPECT_EQ(t.measured, 0u);
  EXPECT_EQ(t.filtered_out, 1u);
  EXPECT_TRUE(t.has_run_time);
  EXPECT_TRUE(t.show_output);
  EXPECT_EQ(t.successes, (std::vector<Entry>{{"a_pass", "hello\n"}}));
  // A failure message is appended to the captured output as a "note:" line. f_too_long counts as
  // failed but is listed only under time_failures.
  EXPECT_EQ(t.failures, (std::vector<Entry>{{"b_fail", "panic report\n"},
                                            {"c_fail_message", "printed\nnote: boom"}}));
  EXPECT_EQ(t.ignores, (std::vector<Entry>{{"d_ignored", ""}, {"e_ignored_plain", ""}}));
  EXPECT_EQ(t.time_failures, (std::vector<Entry>{{"f_too_long", ""}}));
}

// With two threads the order of results is not fixed, so only the counts and the return value are
// checked.
TEST(RunWithWriter, CleanRunSucceeds) {
  FakeLauncher fake;
  RecordingWriter writer;
  RunOptions options;
  options.test_threads = 2;
  IoValue<bool> result =
      run_with_writer(options, {check_named("a"), check_named("b")}, writer, fake.launcher());
  ASSERT_TRUE(result.ok());
  EXPECT_TRUE(result.value());
  EXPECT_EQ(writer.final->passed, 2u);
  // Without --show-output nothing reads the successes, so none are kept for the whole run.
  EXPECT_TRUE(writer.final->successes.empty());
}

// The process id suffix keeps test processes running at the same time from sharing one file.
std::string temp_path(const char* name) {
  return (std::filesystem::temp_directory_path() /
          (std::string(name) + "." + std::to_string(getpid())))
      .string();
}

// Reads the whole file in binary mode, so the exact newlines are compared.
std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// For each mask the new file's mode must be 0666 with the masked bits cleared; umask 022 gives
// 0644, 077 gives 0600 and 0 gives 0666.
TEST(RunWithWriter, LogFileGetsOneLinePerResult) {
  const std::string path = temp_path("run_driver_log");
  for (mode_t mask : {mode_t{022}, mode_t{077}, mode_t{0}}) {
    std::remove(path.c_str());  // the mode is chosen when the file is created
    MixedRun run;
    run.options.logfile = path;
    RecordingWriter writer;
    // The umask is changed only around the run and restored at once, so later tests see the old
    // value.
    const mode_t previous = ::umask(mask);
    IoValue<bool> result = run_with_writer(run.options, run.cases, writer, run.fake.launcher());
    ::umask(previous);
    ASSERT_TRUE(result.ok());
    // Each line holds the outcome word, any message, the name, and the time with three decimals
    // when the script set one. An ignore message follows "ignored:", and a time-limit case shows
    // as "failed (time limit exceeded)".
    EXPECT_EQ(read_all(path),
              "ok a_pass <0.012s>\n"
              "failed b_fail\n"
              "failed: boom c_fail_message <2.000s>\n"
              "ignored: too slow d_ignored\n"
              "ignored e_ignored_plain\n"
              "failed (time limit exceeded) f_too_long <1.500s>\n");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask) << "umask " << mask;
  }
  std::remove(path.c_str());
}

TEST(RunWithWriter, LogFileIsTruncated) {
  const std::string path = temp_path("run_driver_truncate");
  // The old text is longer than the new line, so any leftover bytes would show up if the file were
  // appended to or only overwritten in place.
  std::ofstream(path) << "stale text that must go away\nand a second line\n";
  FakeLauncher fake;
  RecordingWriter writer;
  RunOptions options;
  options.test_threads = 1;
  options.logfile = path;
  ASSERT_TRUE(run_with_writer(options, {check_named("a")}, writer, fake.launcher()).ok());
  EXPECT_EQ(read_all(path), "ok a\n");
  std::remove(path.c_str());
}

// A missing directory makes opening the log fail with ENOENT before any writer call or launch
// happens.
TEST(RunWithWriter, LogFileFailureComesBeforeAnything) {
  FakeLauncher fake;
  RecordingWriter writer;
  RunOptions options;
  options.test_threads = 1;
  options.logfile = "/nonexistent-folder-for-run-driver-test/run.log";
  IoValue<bool> result = run_with_writer(options, {check_named("a")}, writer, fake.launcher());
  ASSERT_FALSE(result.ok());
  EXPECT_TRUE(result.error().is_os());
  EXPECT_EQ(result.error().code(), ENOENT);
  EXPECT_TRUE(writer.calls.empty());
  EXPECT_TRUE(fake.calls.empty());
}

// The log line for b_fail is written before the writer refuses its result. The run then stops:
// there is no run_finish and no later log lines.
TEST(RunWithWriter, WriterErrorEndsTheRunAfterTheLogLine) {
  const std::string path = temp_path("run_driver_error_log");
  MixedRun run;
  run.options.logfile = path;
  RecordingWriter writer;
  writer.fail_on = "result b_fail failed";
  IoValue<bool> result = run_with_writer(run.options, run.cases, writer, run.fake.launcher());
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message(), "refused");
  EXPECT_EQ(writer.calls.back(), "result b_fail failed");
  EXPECT_FALSE(writer.final.has_value());
  EXPECT_EQ(read_all(path), "ok a_pass <0.012s>\nfailed b_fail\n");
  std::remove(path.c_str());
}

// a is held until release, and b's failure ends the run. Only b is counted, while the total still
// says 2.
TEST(RunWithWriter, FailFastInParallelCountsOnlyWhatWasReported) {
  FakeLauncher fake;
  std::promise<void> release;
  fake.scripts["a"] = Script{.release = release.get_future().share()};
  fake.scripts["b"] = Script{.outcome = TestOutcome::failed()};
  RecordingWriter writer;
  RunOptions options;
  options.test_threads = 2;
  options.fail_fast = true;
  IoValue<bool> result =
      run_with_writer(options, {check_named("a"), check_named("b")}, writer, fake.launcher());
  ASSERT_TRUE(result.ok());
  EXPECT_FALSE(result.value());
  EXPECT_EQ(writer.final->total, 2u);
  EXPECT_EQ(writer.final->failed, 1u);
  EXPECT_EQ(writer.final->passed, 0u);
  // a is released only after the run returned, and its thread is joined so nothing outlives the
  // test.
  release.set_value();
  fake.wait_for_threads();
}

// A mismatch panics when passed + failed + ignored + measured differs from total. Rows: 4 =
// 1+1+1+1 and all zeros pass, 3 counted against 4 or against 2 panic, and fail_fast accepts 2
// counted against 4.
TEST(VerifyTally, MismatchPanicsUnlessFailFast) {
  // A silent hook keeps the expected panics out of the test output; the previous hook is put back
  // at the end.
  PanicHook previous = set_panic_hook([](const PanicInfo&) {});
  struct TallyCase {
    std::size_t total, passed, failed, ignored, measured;
    bool fail_fast, panics;
  };
  const TallyCase table[] = {
      {4, 1, 1, 1, 1, false, false}, {0, 0, 0, 0, 0, false, false}, {4, 1, 1, 1, 0, false, true},
      {2, 1, 1, 1, 0, false, true},  {4, 1, 1, 0, 0, true, false},
  };
  for (const TallyCase& c : table) {
    RunTally tally;
    tally.total = c.total;
    tally.passed = c.passed;
    tally.failed = c.failed;
    tally.ignored = c.ignored;
    tally.measured = c.measured;
    RunOptions options;
    options.fail_fast = c.fail_fast;
    bool panicked = false;
    try {
      verify_tally(options, tally);
    } catch (const PanicException&) {
      panicked = true;
    }
    EXPECT_EQ(panicked, c.panics) << "total " << c.total;
  }
  set_panic_hook(std::move(previous));
}

// Only benchmark names count toward the width: "bench_long" gives 10, while a longer check name
// gives 0.
TEST(NameWidth, LongestBenchmarkNameOnly) {
  auto bench = TestBody::dynamic_bench([](Bencher&) { return CheckResult::success(); });
  struct WidthCase {
    std::vector<TestCase> cases;
    std::size_t expected;
  };
  const WidthCase table[] = {
      {{}, 0},
      {{check_named("a_very_long_check_name")}, 0},
      {{make_dynamic_case("bm", bench), check_named("a_very_long_check_name"),
        make_dynamic_case("bench_long", bench), make_dynamic_case("b", bench)},
       10},
  };
  for (const WidthCase& c : table) EXPECT_EQ(name_width(c.cases), c.expected);
}

}  // namespace
}  // namespace runner
