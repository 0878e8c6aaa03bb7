/*
 * Drives schedule with a FakeLauncher and a Recorder handler that stores each RunEvent, its text
 * line and the time it arrived. Ordering is controlled through promises: a Script's release future
 * holds a fake check until a react callback sets it in answer to another event. That callback
 * fixes an event order that would otherwise be a race. ManualClock replaces the scheduler clock in
 * warning tests, and its calls are made from inside react so time moves at known points. The last
 * tests cover how thread_count chooses between the option, the TEST_THREADS setting and the
 * processor count.
 */
#include "engine/run/scheduler.h"

#include "cli/settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "cli/settings.h"
#include "core/panic_hook.h"
#include "engine/run/thread_count.h"
#include "fake_launcher.h"

namespace runner {
namespace {

using namespace std::chrono_literals;
using testing::check_named;
using testing::describe;
using testing::FakeLauncher;
using testing::ManualClock;
using testing::Script;

// Runs the scheduler over `cases`, recording every event as a line.
struct Recorder {
  // Text form of each event, as produced by describe.
  std::vector<std::string> lines;
  std::vector<RunEvent> events;
  // Time of each event's arrival, taken from `time`, which reads the steady clock unless a test
  // swaps in the manual one.
  std::vector<SchedulerClock::time_point> times;
  std::function<SchedulerClock::time_point()> time = [] { return std::chrono::steady_clock::now(); };
  // Called for every event; a returned error is what the handler answers with.
  std::function<IoResult(const RunEvent&)> react = [](const RunEvent&) { return IoResult(); };

  // The line, time and event are stored before react runs. So react sees its own event as
  // events.back(), and a failing reaction still leaves the event recorded.
  EventHandler handler() {
    return [this](RunEvent event) {
      lines.push_back(describe(event));
      times.push_back(time());
      events.push_back(event);
      return react(events.back());
    };
  }
};

RunOptions with_threads(std::size_t threads) {
  RunOptions options;
  options.test_threads = threads;
  return options;
}

// Each matcher checks the event kind first, so events of any other kind give false.
bool is_finished(const RunEvent& event, const char* name) {
  const auto* finished = std::get_if<FinishedEvent>(&event);
  return finished != nullptr && finished->record.descriptor.name == name;
}

bool is_started(const RunEvent& event, const char* name) {
  const auto* started = std::get_if<StartedEvent>(&event);
  return started != nullptr && started->descriptor.name == name;
}

bool is_timed_out(const RunEvent& event, const char* name) {
  const auto* timed_out = std::get_if<TimedOutEvent>(&event);
  return timed_out != nullptr && timed_out->descriptor.name == name;
}

// a takes 120 ms against a 50 ms warning time, yet no timed_out line is expected with one thread.
TEST(Schedule, OneThreadRunsChecksInOrderWithoutWarnings) {
  FakeLauncher fake;
  fake.scripts["a"] = Script{.outcome = TestOutcome::failed()};
  ManualClock manual;
  Recorder recorder;
  // a runs well past the warning time.
  recorder.react = [&](const RunEvent& event) {
    // The clock moves while the start of a is being handled, that is, while a is counted as
    // running.
    if (is_started(event, "a")) manual.advance(120ms);
    return IoResult();
  };
  std::vector<TestCase> cases{check_named("a"), check_named("b")};
  ASSERT_TRUE(schedule(with_threads(1), cases, recorder.handler(), fake.launcher(), 50ms,
                       manual.clock())
                  .ok());
  // Every run opens with the filtered-out count, then the number selected.
  EXPECT_EQ(recorder.lines,
            (std::vector<std::string>{"filtered_out 0", "filtered 2", "started a",
                                      "finished a failed", "started b", "finished b passed"}));
}

TEST(Schedule, TwoThreadsReportInCompletionOrder) {
  // b finishes first; a is let go when b is reported, c only when a is reported.
  FakeLauncher fake;
  std::promise<void> release_a;
  std::promise<void> release_c;
  fake.scripts["a"] = Script{.release = release_a.get_future().share()};
  fake.scripts["c"] = Script{.release = release_c.get_future().share()};
  Recorder recorder;
  recorder.react = [&](const RunEvent& event) {
    // Releasing from the handler ties a's finish to b's report, and c's finish to a's.
    if (is_finished(event, "b")) release_a.set_value();
    if (is_finished(event, "a")) release_c.set_value();
    return IoResult();
  };
  std::vector<TestCase> cases{check_named("a"), check_named("b"), check_named("c")};
  ASSERT_TRUE(schedule(with_threads(2), cases, recorder.handler(), fake.launcher(), 60s).ok());
  // c starts as soon as b's slot frees, before a finishes.
  EXPECT_EQ(recorder.lines, (std::vector<std::string>{"filtered_out 0", "filtered 3", "started a",
                                                      "started b", "finished b passed", "started c",
                                                      "finished a passed", "finished c passed"}));
}

// Ids follow selection order before shuffling: the skipped case takes no number, so the last case
// gets id 1. Seed 1 then launches it first.
TEST(Schedule, PreparationNumbersSelectedCasesBeforeShuffling) {
  FakeLauncher fake;
  Recorder recorder;
  RunOptions options = with_threads(1);
  options.shuffle_seed = 1;
  options.skip = {"skipped"};
  std::vector<TestCase> cases{check_named("attack_height_label_table_matches_ace"),
                              check_named("skipped"),
                              check_named("attack_height_matches_ace_enum")};
  ASSERT_TRUE(schedule(options, cases, recorder.handler(), fake.launcher(), 60s).ok());
  ASSERT_GE(recorder.lines.size(), 3u);
  EXPECT_EQ(recorder.lines[0], "filtered_out 1");
  // A seed in use is shown in the filtered line.
  EXPECT_EQ(recorder.lines[1], "filtered 2 seed 1");
  ASSERT_EQ(fake.calls.size(), 2u);
  EXPECT_EQ(fake.calls[0].name, "attack_height_matches_ace_enum");
  EXPECT_EQ(fake.calls[0].id, 1u);
  EXPECT_EQ(fake.calls[1].name, "attack_height_label_table_matches_ace");
  EXPECT_EQ(fake.calls[1].id, 0u);
  // Plain selected checks are launched neither force-ignored nor in a child process.
  for (const auto& call : fake.calls) {
    EXPECT_FALSE(call.force_ignore);
    EXPECT_FALSE(call.child_process);
  }
}

// With no seed given, the seed must lie between two nanosecond wall-clock readings taken around
// the run.
TEST(Schedule, ShuffleWithoutSeedTakesTheWallClock) {
  FakeLauncher fake;
  Recorder recorder;
  RunOptions options = with_threads(1);
  options.shuffle = true;
  auto now_ns = [] {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                          std::chrono::system_clock::now().time_since_epoch())
                                          .count());
  };
  const std::uint64_t before = now_ns();
  ASSERT_TRUE(schedule(options, {check_named("a")}, recorder.handler(), fake.launcher(), 60s).ok());
  const std::uint64_t after = now_ns();
  // Index 1 is the filtered event, after the filtered-out count.
  const auto& filtered = std::get<FilteredEvent>(recorder.events.at(1));
  ASSERT_TRUE(filtered.shuffle_seed.has_value());
  EXPECT_GE(*filtered.shuffle_seed, before);
  EXPECT_LE(*filtered.shuffle_seed, after);
}

TEST(Schedule, NothingSelectedReportsOnlyTheCounts) {
  FakeLauncher fake;
  Recorder recorder;
  RunOptions options = with_threads(2);
  // No case name matches "zzz", so nothing is started or launched.
  options.filters = {"zzz"};
  std::vector<TestCase> cases{check_named("a"), check_named("b")};
  ASSERT_TRUE(schedule(options, cases, recorder.handler(), fake.launcher(), 60s).ok());
  EXPECT_EQ(recorder.lines, (std::vector<std::string>{"filtered_out 2", "filtered 0"}));
  EXPECT_TRUE(fake.calls.empty());
}

TEST(Schedule, EachLongCheckGetsOneWarningAtItsOwnDeadline) {
  // a finishes 30 ms in, so c starts 30 ms after b; b and c run until both were warned, and c
  // is let go only after b is reported.
  constexpr auto warning = 100ms;
  FakeLauncher fake;
  std::promise<void> release_a;
  std::promise<void> release_b;
  std::promise<void> release_c;
  fake.scripts["a"] = Script{.release = release_a.get_future().share()};
  fake.scripts["b"] = Script{.release = release_b.get_future().share()};
  fake.scripts["c"] = Script{.release = release_c.get_future().share()};
  ManualClock manual;
  Recorder recorder;
  recorder.time = [&] { return manual.now(); };
  // a is let go when b starts, and a's finish moves the clock 30 ms before c starts. b is let go
  // only after c is warned, so both warnings arrive while both checks run. If b starts at T, b is
  // warned at T+100 and c at T+130.
  recorder.react = [&](const RunEvent& event) {
    if (is_started(event, "b")) {
      release_a.set_value();
      manual.expect_record();
    }
    if (is_finished(event, "a")) manual.advance(30ms);
    if (is_timed_out(event, "c")) release_b.set_value();
    if (is_finished(event, "b")) release_c.set_value();
    return IoResult();
  };
  std::vector<TestCase> cases{check_named("a"), check_named("b"), check_named("c")};
  ASSERT_TRUE(schedule(with_threads(2), cases, recorder.handler(), fake.launcher(), warning,
                       manual.clock())
                  .ok());
  EXPECT_EQ(recorder.lines,
            (std::vector<std::string>{"filtered_out 0", "filtered 3", "started a", "started b",
                                      "finished a passed", "started c", "timed_out b",
                                      "timed_out c", "finished b passed", "finished c passed"}));
  // Each warning comes exactly the warning time after that check's own start.
  auto at = [&](const std::string& line) {
    for (std::size_t i = 0; i < recorder.lines.size(); ++i) {
      if (recorder.lines[i] == line) return recorder.times[i];
    }
    ADD_FAILURE() << "no " << line;
    return SchedulerClock::time_point{};
  };
  EXPECT_EQ(at("started c") - at("started b"), 30ms);
  EXPECT_EQ(at("timed_out b") - at("started b"), warning);
  EXPECT_EQ(at("timed_out c") - at("started c"), warning);
}

TEST(Schedule, WarningFoundWithARecordComesFirst) {
  // The handler is slow on the start event, so when the scheduler next looks, the record has
  // arrived and the deadline has passed in the same wake-up.
  FakeLauncher fake;
  ManualClock manual;
  Recorder recorder;
  recorder.react = [&](const RunEvent& event) {
    if (is_started(event, "a")) {
      manual.advance(120ms);
      manual.expect_record();
    }
    return IoResult();
  };
  // Even with the record already there, the timed_out line must come before the finished line.
  ASSERT_TRUE(schedule(with_threads(2), {check_named("a")}, recorder.handler(), fake.launcher(),
                       50ms, manual.clock())
                  .ok());
  EXPECT_EQ(recorder.lines, (std::vector<std::string>{"filtered_out 0", "filtered 1", "started a",
                                                      "timed_out a", "finished a passed"}));
}

// The ignored check is reported as started and finished, and never gets a warning.
TEST(Schedule, IgnoredCheckInParallelIsNeverWarned) {
  // slow runs until it was warned; the ignored check's record is there at once.
  FakeLauncher fake;
  std::promise<void> release_slow;
  fake.scripts["slow"] = Script{.release = release_slow.get_future().share()};
  CaseDescriptor ignored;
  ignored.ignore = true;
  ManualClock manual;
  Recorder recorder;
  recorder.react = [&](const RunEvent& event) {
    if (is_timed_out(event, "slow")) release_slow.set_value();
    return IoResult();
  };
  std::vector<TestCase> cases{check_named("skipped", ignored), check_named("slow")};
  ASSERT_TRUE(schedule(with_threads(2), cases, recorder.handler(), fake.launcher(), 50ms,
                       manual.clock())
                  .ok());
  EXPECT_EQ(recorder.lines,
            (std::vector<std::string>{"filtered_out 0", "filtered 2", "started skipped",
                                      "started slow", "finished skipped ignored", "timed_out slow",
                                      "finished slow passed"}));
}

// With fail_fast, a failure with or without a message, or an exceeded time limit, stops the run
// before b starts. Passed and measured results let b run.
TEST(Schedule, FailFastStopsOnFailuresOnly) {
  struct FailFastCase {
    TestOutcome first;
    bool stops;
  };
  const FailFastCase table[] = {
      {TestOutcome::failed(), true},
      {TestOutcome::failed_with("boom"), true},
      {TestOutcome::time_limit_exceeded(), true},
      {TestOutcome::passed(), false},
      {TestOutcome::measured({}), false},
  };
  for (const FailFastCase& c : table) {
    FakeLauncher fake;
    fake.scripts["a"] = Script{.outcome = c.first};
    Recorder recorder;
    RunOptions options = with_threads(1);
    options.fail_fast = true;
    std::vector<TestCase> cases{check_named("a"), check_named("b")};
    ASSERT_TRUE(schedule(options, cases, recorder.handler(), fake.launcher(), 60s).ok());
    const std::string first = "finished a " + testing::outcome_name(c.first);
    std::vector<std::string> expected{"filtered_out 0", "filtered 2", "started a", first};
    if (!c.stops) expected.insert(expected.end(), {"started b", "finished b passed"});
    EXPECT_EQ(recorder.lines, expected) << first;
  }
}

// TEST_RETRIES: a failed check runs again only when nothing else runs, is reported once, and
// its last record carries the earlier attempts.
TEST(Schedule, AFailedCheckRunsAgainAloneAndCarriesItsEarlierAttempts) {
  FakeLauncher fake;
  fake.scripts["b"] = Script{.outcome = TestOutcome::failed(), .output = "b printed\n"};
  Recorder recorder;
  RunOptions options = with_threads(2);
  // Two retries allow three launches of b in all.
  options.retries.value = 2;
  const Launcher launch = fake.launcher();
  int b_launches = 0;
  // Wraps the launcher to count started minus finished events at each retry. A count of 1 means
  // only b's own start is open, so a retry adds no new started event.
  const Launcher watching = [&](LaunchRequest request) {
    if (request.test_case.descriptor.name == "b" && ++b_launches > 1) {
      // Every other check started so far has been reported: b runs alone.
      long unreported = 0;
      for (const RunEvent& event : recorder.events) {
        if (std::holds_alternative<StartedEvent>(event)) ++unreported;
        if (std::holds_alternative<FinishedEvent>(event)) --unreported;
      }
      EXPECT_EQ(unreported, 1) << "attempt " << b_launches;
    }
    return launch(std::move(request));
  };
  std::vector<TestCase> cases{check_named("a"), check_named("b"), check_named("c"),
                              check_named("d")};
  ASSERT_TRUE(schedule(options, cases, recorder.handler(), watching, 60s).ok());
  EXPECT_EQ(b_launches, 3);
  int b_reports = 0;
  for (const RunEvent& event : recorder.events) {
    if (!is_finished(event, "b")) continue;
    ++b_reports;
    // The one report carries the final failed attempt, with the two earlier ones kept in order
    // along with their output.
    const FinishedTest& record = std::get<FinishedEvent>(event).record;
    EXPECT_EQ(record.outcome.kind, TestOutcome::Kind::failed);
    ASSERT_EQ(record.failed_attempts.size(), 2u);
    EXPECT_EQ(record.failed_attempts[0].captured_output, "b printed\n");
    EXPECT_EQ(record.failed_attempts[1].outcome.kind, TestOutcome::Kind::failed);
  }
  EXPECT_EQ(b_reports, 1);
  // c and d are reported exactly once each, despite b's retries.
  EXPECT_EQ(std::count(recorder.lines.begin(), recorder.lines.end(), "finished c passed"), 1);
  EXPECT_EQ(std::count(recorder.lines.begin(), recorder.lines.end(), "finished d passed"), 1);
}

TEST(Schedule, FailFastInParallelLeavesRunningChecksBehind) {
  FakeLauncher fake;
  std::promise<void> release_a;
  fake.scripts["a"] = Script{.release = release_a.get_future().share()};
  fake.scripts["b"] = Script{.outcome = TestOutcome::failed()};
  Recorder recorder;
  RunOptions options = with_threads(2);
  options.fail_fast = true;
  std::vector<TestCase> cases{check_named("a"), check_named("b"), check_named("c")};
  ASSERT_TRUE(schedule(options, cases, recorder.handler(), fake.launcher(), 60s).ok());
  // After b fails, c is never started and the run returns without a's result.
  EXPECT_EQ(recorder.lines, (std::vector<std::string>{"filtered_out 0", "filtered 3", "started a",
                                                      "started b", "finished b failed"}));
  // The abandoned check can still deliver its record after the scheduler returned.
  release_a.set_value();
  // The fake thread is joined before the fake is destroyed.
  fake.wait_for_threads();
  EXPECT_EQ(fake.releases_missed(), 0) << "the scheduler waited for the running check";
}

TEST(Schedule, HandlerErrorEndsTheRunAtOnce) {
  for (std::size_t threads : {1u, 2u}) {
    FakeLauncher fake;
    std::promise<void> release_a;
    if (threads == 2) fake.scripts["a"] = Script{.release = release_a.get_future().share()};
    Recorder recorder;
    // One thread: the error comes on b's start, so b is never launched. Two threads: it comes on
    // b's finish, while a is still held.
    recorder.react = [&](const RunEvent& event) -> IoResult {
      if (threads == 1 && std::holds_alternative<StartedEvent>(event) &&
          std::get<StartedEvent>(event).descriptor.name == "b") {
        return IoError::custom("broken_pipe", "gone");
      }
      if (threads == 2 && is_finished(event, "b")) return IoError::custom("broken_pipe", "gone");
      return IoResult();
    };
    std::vector<TestCase> cases{check_named("a"), check_named("b"), check_named("c")};
    IoResult result =
        schedule(with_threads(threads), cases, recorder.handler(), fake.launcher(), 60s);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message(), "gone");
    const std::vector<std::string> expected =
        threads == 1 ? std::vector<std::string>{"filtered_out 0", "filtered 3", "started a",
                                                "finished a passed", "started b"}
                     : std::vector<std::string>{"filtered_out 0", "filtered 3", "started a",
                                                "started b", "finished b passed"};
    EXPECT_EQ(recorder.lines, expected) << threads << " threads";
    EXPECT_EQ(fake.calls.size(), threads == 1 ? 1u : 2u);
    // a must be released before the join, or wait_for_threads would block.
    if (threads == 2) release_a.set_value();
    fake.wait_for_threads();
    EXPECT_EQ(fake.releases_missed(), 0) << "the scheduler waited for the running check";
  }
}

// panics_after_sending makes the check panic after its outcome was sent. A reported pass becomes
// the failure shown, while reported failures keep their text.
TEST(Schedule, ThreadPanicAfterReportingSuccessIsAFailure) {
  struct PanicCase {
    TestOutcome reported;
    std::string shown;
  };
  const PanicCase table[] = {
      {TestOutcome::passed(), "failed: panicked after reporting success"},
      {TestOutcome::failed(), "failed"},
      {TestOutcome::failed_with("boom"), "failed: boom"},
  };
  for (const PanicCase& c : table) {
    for (std::size_t threads : {1u, 2u}) {
      FakeLauncher fake;
      fake.scripts["a"] = Script{.outcome = c.reported, .panics_after_sending = true};
      Recorder recorder;
      ASSERT_TRUE(schedule(with_threads(threads), {check_named("a")}, recorder.handler(),
                           fake.launcher(), 60s)
                      .ok());
      EXPECT_EQ(recorder.lines.back(), "finished a " + c.shown) << threads << " threads";
    }
  }
}

TEST(Schedule, BenchmarksRunAfterChecksWhenMeasured) {
  auto bench_body = TestBody::dynamic_bench([](Bencher&) { return CheckResult::success(); });
  std::vector<TestCase> cases{make_dynamic_case("bench_first", bench_body), check_named("check"),
                              make_dynamic_case("bench_second", bench_body)};
  struct BenchCase {
    bool include_tests;
    bool include_benchmarks;
    std::vector<std::string> started;
    std::vector<bool> force_ignore;
    // Alignment of each started descriptor; pad_right is expected only for benchmarks in a
    // measured run.
    std::vector<NameAlignment> alignment;
  };
  // With include_tests off, the plain check is launched force-ignored but still reported.
  const BenchCase table[] = {
      // Not measured: benchmarks run once as checks, in selection order.
      {true,
       false,
       {"started bench_first", "started check", "started bench_second"},
       {false, false, false},
       {NameAlignment::none, NameAlignment::none, NameAlignment::none}},
      // Measured: checks first, then benchmarks, which are never force-ignored.
      {true,
       true,
       {"started check", "started bench_first", "started bench_second"},
       {false, false, false},
       {NameAlignment::none, NameAlignment::pad_right, NameAlignment::pad_right}},
      {false,
       true,
       {"started check", "started bench_first", "started bench_second"},
       {true, false, false},
       {NameAlignment::none, NameAlignment::pad_right, NameAlignment::pad_right}},
  };
  for (const BenchCase& c : table) {
    FakeLauncher fake;
    Recorder recorder;
    RunOptions options = with_threads(2);
    options.include_tests = c.include_tests;
    options.include_benchmarks = c.include_benchmarks;
    ASSERT_TRUE(schedule(options, cases, recorder.handler(), fake.launcher(), 60s).ok());
    std::vector<std::string> started;
    std::vector<NameAlignment> alignment;
    for (const RunEvent& event : recorder.events) {
      if (const auto* s = std::get_if<StartedEvent>(&event)) {
        started.push_back(describe(event));
        alignment.push_back(s->descriptor.alignment);
      }
    }
    EXPECT_EQ(recorder.lines.at(1), "filtered 3");
    EXPECT_EQ(started, c.started);
    EXPECT_EQ(alignment, c.alignment);
    std::vector<bool> force_ignore;
    for (const auto& call : fake.calls) force_ignore.push_back(call.force_ignore);
    EXPECT_EQ(force_ignore, c.force_ignore);
    // Two count lines, plus a started and a finished line for each of the three cases.
    EXPECT_EQ(recorder.lines.size(), 2 + 2 * 3u);
  }
}

// Once the check fails under fail_fast, the benchmark pass never starts.
TEST(Schedule, FailFastSkipsTheBenchmarkPass) {
  FakeLauncher fake;
  fake.scripts["check"] = Script{.outcome = TestOutcome::failed()};
  Recorder recorder;
  RunOptions options = with_threads(1);
  options.fail_fast = true;
  options.include_benchmarks = true;
  std::vector<TestCase> cases{check_named("check"),
                              make_dynamic_case("bench", TestBody::dynamic_bench([](Bencher&) {
                                                  return CheckResult::success();
                                                }))};
  ASSERT_TRUE(schedule(options, cases, recorder.handler(), fake.launcher(), 60s).ok());
  EXPECT_EQ(recorder.lines, (std::vector<std::string>{"filtered_out 0", "filtered 2",
                                                      "started check", "finished check failed"}));
}

// Sets or clears an environment setting for one scope.
RunOptions with_threads_setting(std::optional<std::string> value) {
  RunOptions options;
  // The lookup answers only for TEST_THREADS and reports every other name as unset, so the process
  // environment is not read.
  read_run_settings(options, [&](const char* name) -> std::optional<std::string> {
    if (std::string_view(name) == "TEST_THREADS") return value;
    return std::nullopt;
  });
  return options;
}

// The option 3 wins over an unparsable setting, "+2" is read as 2, and with no setting the
// processor count is used, which is at least 1.
TEST(ThreadCount, OptionThenSettingThenProcessors) {
  RunOptions given = with_threads_setting("not a number");
  given.test_threads = 3;
  EXPECT_EQ(thread_count(given), 3u) << "the setting is not used when the option is given";
  EXPECT_EQ(thread_count(with_threads_setting("+2")), 2u);
  EXPECT_GE(thread_count(with_threads_setting(std::nullopt)), 1u);
}

// The message names the setting and the rejected value.
TEST(ThreadCount, InvalidSettingPanics) {
  PanicHook previous = set_panic_hook([](const PanicInfo&) {});  // keep the test output quiet
  try {
    (void)thread_count(with_threads_setting("0"));
    ADD_FAILURE() << "no panic";
  } catch (const PanicException& panic) {
    EXPECT_EQ(panic.payload().message(), "TEST_THREADS is `0`, should be a positive integer.");
  }
  set_panic_hook(std::move(previous));
}

}  // namespace
}  // namespace runner
