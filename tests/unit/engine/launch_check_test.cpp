/*
 * Tests running one check through run_check, and twice through launch_check directly: whether the
 * body runs, how the way it ended (return, panic, thrown exception, failure result, status code)
 * becomes an outcome kind and message, and what lands in the captured output. Most tests build a
 * case with dynamic_case, run it, then inspect the FinishedTest record and the thread_started and
 * thread_panicked flags. Panic reports are matched with report_pattern, which accepts either
 * ending since it depends on TEST_BACKTRACE and earlier reports. Further tests cover output kept
 * apart between concurrent checks, no-capture mode, thread names, fresh thread-locals, time limits
 * and benchmarks.
 */
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <iostream>
#include <regex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/context/thread_identity.h"
#include "runner/bench.h"
#include "runner/panic.h"
#include "runner/print.h"
#include "unit/engine/check_runs.h"

namespace runner {
namespace {

using testing_support::dynamic_case;
using testing_support::run_check;

// Gives every case the same declared position, 3:5 in this file, so messages that name the
// position, such as "did not panic as expected at ...:3:5", can be matched exactly.
CaseDescriptor expecting(PanicExpectation expectation) {
  CaseDescriptor d;
  d.source_file = "tests/unit/engine/launch_check_test.cpp";
  d.start_line = 3;
  d.start_column = 5;
  d.panic_expectation = expectation;
  return d;
}

TEST(LaunchCheck, IgnoredCheckFinishesAtOnceWithoutItsBody) {
  // Covers both ways to skip: with force false the descriptor's ignore flag is set, with force
  // true only the force argument is; either must finish without calling the body or starting a
  // thread.
  for (bool force : {false, true}) {
    bool called = false;
    CaseDescriptor attributes;
    attributes.ignore = !force;
    TestCase test_case = dynamic_case(
        "skipped",
        [&] {
          called = true;
          return CheckResult::success();
        },
        attributes);
    auto run = run_check(test_case, RunOptions{.time_limits = TimeLimits{}}, force);
    EXPECT_FALSE(called);
    EXPECT_FALSE(run.thread_started);
    // The record carries the id run_check launched with, which this test expects to be 7.
    EXPECT_EQ(run.record.id, 7u);
    EXPECT_EQ(run.record.descriptor.name, "skipped");
    EXPECT_EQ(run.record.outcome.kind, TestOutcome::Kind::ignored);
    EXPECT_FALSE(run.record.exec_time.has_value());
    EXPECT_EQ(run.record.captured_output, "");
  }
}

// One row of the table: the check's name, the panic it declares, its body, and the outcome kind
// and message it must end with.
struct BodyCase {
  const char* name;
  PanicExpectation expectation;
  DynamicCheck body;
  TestOutcome::Kind kind;
  std::string message;
};

TEST(LaunchCheck, ClassifiesHowTheBodyEnded) {
  // Under this expectation an ending passes only if its text contains "quick": "the quick fox"
  // passes, "slow" fails naming both strings, a failure result "quick end" passes like a panic, a
  // runtime_error "quick runtime" passes, while throwing 7 or panic_any(2.5) fails, naming the
  // non-text type.
  const auto quick = PanicExpectation::containing("quick");
  const BodyCase cases[] = {
      {"returns", PanicExpectation::none(), [] { return CheckResult::success(); },
       TestOutcome::Kind::passed, ""},
      {"panics", PanicExpectation::none(), []() -> CheckResult { panic("boom"); },
       TestOutcome::Kind::failed, "boom"},
      {"panics_as_expected", PanicExpectation::any(), []() -> CheckResult { panic("boom"); },
       TestOutcome::Kind::passed, ""},
      {"returns_despite_expectation", PanicExpectation::any(),
       [] { return CheckResult::success(); }, TestOutcome::Kind::failed_with_message,
       "test did not panic as expected at tests/unit/engine/launch_check_test.cpp:3:5"},
      {"panics_with_word", quick, []() -> CheckResult { panic("the quick fox"); },
       TestOutcome::Kind::passed, ""},
      {"panics_with_other_word", quick, []() -> CheckResult { panic("slow"); },
       TestOutcome::Kind::failed_with_message,
       "panic did not contain expected string\n      panic message: \"slow\"\n"
       " expected substring: \"quick\""},
      {"result_failure_expected", quick, [] { return CheckResult::failure("quick end"); },
       TestOutcome::Kind::passed, ""},
      {"result_failure", PanicExpectation::none(),
       [] { return CheckResult::failure("reported failure"); }, TestOutcome::Kind::failed,
       "reported failure"},
      {"status_failure", PanicExpectation::none(), [] { return result_from_status(3); },
       TestOutcome::Kind::failed,
       "the test returned a termination value with a non-zero status code (3) which indicates a "
       "failure"},
      {"throws_runtime_error", quick,
       []() -> CheckResult { throw std::runtime_error("quick runtime"); },
       TestOutcome::Kind::passed, ""},
      {"throws_runtime_error_unexpected", PanicExpectation::none(),
       []() -> CheckResult { throw std::runtime_error("quick runtime"); },
       TestOutcome::Kind::failed, "std::runtime_error: quick runtime"},
      {"throws_int", quick, []() -> CheckResult { throw 7; },
       TestOutcome::Kind::failed_with_message,
       "expected panic with string value,\n found non-string value: `typeid(int)`\n"
       "     expected substring: \"quick\""},
      {"panics_with_non_text", quick, []() -> CheckResult { panic_any(2.5); },
       TestOutcome::Kind::failed_with_message,
       "expected panic with string value,\n found non-string value: `typeid(double)`\n"
       "     expected substring: \"quick\""},
  };
  // All endings, panics and thrown exceptions included, are caught and classified inside the
  // check, so each row must start a thread that does not itself end by panic; with default options
  // no row gets an execution time.
  for (const auto& c : cases) {
    TestCase test_case = dynamic_case(c.name, c.body, expecting(c.expectation));
    auto run = run_check(test_case);
    EXPECT_TRUE(run.thread_started) << c.name;
    EXPECT_FALSE(run.thread_panicked) << c.name;
    EXPECT_EQ(run.record.descriptor.name, c.name);
    EXPECT_EQ(run.record.outcome.kind, c.kind) << c.name;
    EXPECT_EQ(run.record.outcome.message, c.message) << c.name;
    EXPECT_FALSE(run.record.exec_time.has_value()) << c.name;
  }
}

// The report's first lines; what follows depends on TEST_BACKTRACE and on earlier reports.
std::string report_pattern(const std::string& thread, const std::string& location,
                           const std::string& payload) {
  // Matches a newline, the thread name, a decimal thread id in parentheses, the location and the
  // payload line, then optionally the backtrace note or "stack backtrace:" and anything after.
  // Name, location and payload are inserted as written, so a dot in "src/probe.cpp" matches any
  // character. Example: thread "a", location "x.cpp:1:2", payload "p" matches "\nthread 'a' (12)
  // panicked at x.cpp:1:2:\np\n".
  return "\nthread '" + thread + "' \\([0-9]+\\) panicked at " + location + ":\n" + payload +
         "\n(note: run with `TEST_BACKTRACE=1` environment variable to display a backtrace\n"
         "|stack backtrace:\n[\\s\\S]*)?";
}

TEST(LaunchCheck, PanicReportLandsInTheCapturedOutput) {
  // The name is longer than fifteen bytes; the report must still show it whole, not the shortened
  // system thread name.
  auto run = run_check(dynamic_case("report_with_a_name_longer_than_fifteen", [] {
    print("before\n");
    // panic leaves the body, so the return is never reached; the report follows what was printed
    // before it, in the same captured output.
    panic("went wrong", SourceLocation{"src/probe.cpp", 11, 22});
    return CheckResult::success();
  }));
  EXPECT_EQ(run.record.outcome.kind, TestOutcome::Kind::failed);
  EXPECT_TRUE(std::regex_match(
      run.record.captured_output,
      std::regex("before\n" + report_pattern("report_with_a_name_longer_than_fifteen",
                                             "src/probe.cpp:11:22", "went wrong"))))
      << run.record.captured_output;
}

// These exceptions carry no source location, so the report uses the descriptor's declared
// position; a std::runtime_error shows its type and message, an int only its type.
TEST(LaunchCheck, ForeignExceptionsAreReportedAtTheDeclaredPosition) {
  struct Thrown {
    const char* name;
    DynamicCheck body;
    std::string payload;
  };
  const Thrown cases[] = {
      {"throws_runtime_error", []() -> CheckResult { throw std::runtime_error("bad state"); },
       "std::runtime_error: bad state"},
      {"throws_int", []() -> CheckResult { throw 7; }, "exception of type int"},
  };
  for (const auto& c : cases) {
    auto run = run_check(dynamic_case(c.name, c.body, expecting(PanicExpectation::none())));
    EXPECT_TRUE(
        std::regex_match(run.record.captured_output,
                         std::regex(report_pattern(
                             c.name, "tests/unit/engine/launch_check_test.cpp:3:5", c.payload))))
        << run.record.captured_output;
  }
}

// The reason is written to the check's standard error, so it is captured; the outcome carries
// it too, for listeners (no report shows a plain failure's message).
TEST(LaunchCheck, ResultMessageIsWrittenToTheCheckStandardError) {
  auto run = run_check(dynamic_case("result_failure", [] {
    print("printed\n");
    return CheckResult::failure("why it failed");
  }));
  EXPECT_EQ(run.record.outcome.kind, TestOutcome::Kind::failed);
  EXPECT_EQ(run.record.outcome.message, "why it failed");
  EXPECT_EQ(run.record.captured_output, "printed\nError: why it failed\n");
}

// Five routes, print, eprint, cout, cerr and clog, all go into one buffer in the order written;
// the capture keeps no separate standard error.
TEST(LaunchCheck, CapturesEveryPrintRoutineInOrder) {
  auto run = run_check(dynamic_case("prints", [] {
    print("one ");
    eprint("two ");
    std::cout << "three " << 4 << ' ';
    std::cerr << "five ";
    std::clog << "six" << std::endl;
    return CheckResult::success();
  }));
  EXPECT_EQ(run.record.captured_output, "one two three 4 five six\n");
}

void* print_from_raw_thread(void*) {
  print("raw pthread\n");
  return nullptr;
}

// Every way of starting a thread shown here, raw pthread_create included, writes into the check's
// buffer; each join finishes before the next start, so the order is fixed.
TEST(LaunchCheck, ThreadsStartedByTheCheckShareItsOutput) {
  auto run = run_check(dynamic_case("starts_threads", [] {
    std::thread([] { print("std::thread\n"); }).join();
    std::jthread([] { std::cout << "std::jthread\n"; }).join();
    std::async(std::launch::async, [] { std::cerr << "std::async\n"; }).get();
    pthread_t raw;
    pthread_create(&raw, nullptr, print_from_raw_thread, nullptr);
    pthread_join(raw, nullptr);
    // A grandchild inherits the buffer from the child.
    std::thread([] { std::thread([] { print("grandchild\n"); }).join(); }).join();
    return CheckResult::success();
  }));
  EXPECT_EQ(run.record.captured_output,
            "std::thread\nstd::jthread\nstd::async\nraw pthread\ngrandchild\n");
}

TEST(LaunchCheck, PanicOfAThreadStartedByTheCheckNamesItUnnamed) {
  auto run = run_check(dynamic_case("thread_panics", [] {
    // A thread the check starts has no check name, so its report shows "<unnamed>".
    std::thread([] {
      try {
        panic("in helper", SourceLocation{"h.cpp", 1, 2});
      } catch (const PanicException&) {
      }
    }).join();
    return CheckResult::success();
  }));
  EXPECT_TRUE(std::regex_match(run.record.captured_output,
                               std::regex(report_pattern("<unnamed>", "h.cpp:1:2", "in helper"))))
      << run.record.captured_output;
  // Its report is a failure of the check, even though the thread caught the panic itself.
  EXPECT_EQ(run.record.outcome.kind, TestOutcome::Kind::failed);
}

// An exception that leaves a thread the check started ends that thread only: it is reported in
// the check's output at the check's declared position, and the check fails.
TEST(LaunchCheck, ExceptionLeavingAStartedThreadFailsTheCheck) {
  auto run = run_check(dynamic_case("escapes", [] {
    print("captured before\n");
    // The exception ends only this helper thread; join returns and the body carries on, so "body
    // went on" comes after the report.
    std::thread([] { throw std::runtime_error("left the thread"); }).join();
    print("body went on\n");
    return CheckResult::success();
  }, expecting(PanicExpectation::none())));
  EXPECT_EQ(run.record.outcome.kind, TestOutcome::Kind::failed);
  EXPECT_TRUE(std::regex_match(
      run.record.captured_output,
      std::regex("captured before\n" +
                 report_pattern("<unnamed>", "tests/unit/engine/launch_check_test.cpp:3:5",
                                "std::runtime_error: left the thread") +
                 "body went on\n")))
      << run.record.captured_output;
}

// Two checks launched at once send to one shared channel; each record must hold only its own 200
// letters, so capture is kept per check even while both print at the same moment.
TEST(LaunchCheck, ConcurrentChecksKeepTheirOutputApart) {
  install_process_hooks();
  auto channel = std::make_shared<CompletionChannel>();
  std::atomic<int> started{0};
  // Each body captures its word by value and the shared counter by reference, then spins until the
  // counter reaches 2, so neither prints before the other has started.
  auto printer = [&](std::string word) {
    return [&started, word] {
      started.fetch_add(1);
      while (started.load() < 2) std::this_thread::yield();  // both run at the same time
      for (int i = 0; i < 200; ++i) {
        print(word);
        // Yielding every 16 prints gives the other check's thread the chance to print in between.
        if (i % 16 == 0) std::this_thread::yield();
      }
      return CheckResult::success();
    };
  };
  TestCase left = dynamic_case("left", printer("L"));
  TestCase right = dynamic_case("right", printer("R"));
  const RunOptions options;
  auto first = launch_check({.options = options, .id = 1, .test_case = left, .channel = channel});
  auto second = launch_check({.options = options, .id = 2, .test_case = right, .channel = channel});
  // Records may arrive in either order; the loop below picks the expected letter by id, 1 for L
  // and 2 for R.
  FinishedTest a = channel->receive();
  FinishedTest b = channel->receive();
  // The bodies hold a reference to the local counter, so both threads are joined before the test
  // returns.
  first->join();
  second->join();
  for (const FinishedTest& record : {a, b}) {
    std::string expected(200, record.id == 1 ? 'L' : 'R');
    EXPECT_EQ(record.captured_output, expected) << record.id;
  }
}

// With no_capture the printed line reaches the real standard output and the panic report the real
// standard error, which gtest captures here; the record's captured output stays empty.
TEST(LaunchCheck, NoCaptureSendsOutputToTheRealStreams) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  auto run = run_check(dynamic_case("uncaptured",
                                    [] {
                                      print("to stdout\n");
                                      panic("to stderr", SourceLocation{"u.cpp", 5, 6});
                                      return CheckResult::success();
                                    }),
                       RunOptions{.no_capture = true});
  std::string out = testing::internal::GetCapturedStdout();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(run.record.captured_output, "");
  EXPECT_EQ(out, "to stdout\n");
  EXPECT_TRUE(
      std::regex_match(err, std::regex(report_pattern("uncaptured", "u.cpp:5:6", "to stderr"))))
      << err;
}

// With no check running, panic still throws a PanicException carrying the message, and the report
// names the thread "main" and goes to standard error.
TEST(LaunchCheck, OutsideAnyCheckTheMainThreadReportsAsMain) {
  install_process_hooks();
  testing::internal::CaptureStderr();
  try {
    panic("on main", SourceLocation{"m.cpp", 8, 9});
  } catch (const PanicException& raised) {
    EXPECT_EQ(raised.payload().message(), "on main");
  }
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(std::regex_match(err, std::regex(report_pattern("main", "m.cpp:8:9", "on main"))))
      << err;
}

// The name is 28 bytes; the system thread name keeps only its first 15 bytes, "a_check_name_of",
// while current_thread_name returns it whole.
TEST(LaunchCheck, CheckThreadCarriesTheCutOsNameAndTheFullName) {
  std::string os_name;
  std::string full_name;
  run_check(dynamic_case("a_check_name_of_thirty_bytes", [&] {
    char buffer[64] = {};
    pthread_getname_np(pthread_self(), buffer, sizeof(buffer));
    os_name = buffer;
    full_name = std::string(current_thread_name());
    return CheckResult::success();
  }));
  EXPECT_EQ(os_name, "a_check_name_of");
  EXPECT_EQ(full_name, "a_check_name_of_thirty_bytes");
}

// Each check's first read must be 0, which holds only if every check thread gets fresh
// thread-local storage.
thread_local int runs_on_this_thread = 0;

// Check threads may start on a stack an earlier check thread used; each is still a thread of
// its own, with thread-local storage as the program declared it.
TEST(LaunchCheck, EveryCheckGetsAFreshThreadAndFreshThreadLocals) {
  std::vector<long> ids;
  std::vector<int> seen;
  for (int i = 0; i < 3; ++i) {
    run_check(dynamic_case("counts_its_runs", [&] {
      seen.push_back(runs_on_this_thread++);
      ids.push_back(current_thread_id());
      return CheckResult::success();
    }));
  }
  EXPECT_EQ(seen, (std::vector<int>{0, 0, 0}));
  ASSERT_EQ(ids.size(), 3u);
  EXPECT_NE(ids[0], ids[1]);
  EXPECT_NE(ids[1], ids[2]);
  // The checks ran on threads other than the test's own.
  EXPECT_NE(ids[0], current_thread_id());
}

// Default options record no execution time. With a 1 ms critical limit for unit checks, the 20 ms
// sleep is timed yet still passes while enforce is false; with enforce set, the same run becomes
// time_limit_exceeded.
TEST(LaunchCheck, ExecutionTimeOnlyWithTimeLimits) {
  auto sleeper = [] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return CheckResult::success();
  };
  auto untimed = run_check(dynamic_case("sleeps", sleeper));
  EXPECT_FALSE(untimed.record.exec_time.has_value());

  TimeLimits reporting;
  reporting.unit.critical = Duration::from_millis(1);
  CaseDescriptor unit;
  unit.kind = TestKind::unit;
  auto reported =
      run_check(dynamic_case("sleeps", sleeper, unit), RunOptions{.time_limits = reporting});
  ASSERT_TRUE(reported.record.exec_time.has_value());
  EXPECT_GE(*reported.record.exec_time, Duration::from_millis(20));
  EXPECT_EQ(reported.record.outcome.kind, TestOutcome::Kind::passed);

  TimeLimits enforced = reporting;
  enforced.enforce = true;
  auto exceeded =
      run_check(dynamic_case("sleeps", sleeper, unit), RunOptions{.time_limits = enforced});
  EXPECT_EQ(exceeded.record.outcome.kind, TestOutcome::Kind::time_limit_exceeded);
}

std::atomic<int> bench_calls{0};
std::atomic<int> bench_iterations{0};
std::atomic<long> bench_thread{0};

// Counts its calls and iterations and notes its thread, so the tests below can tell where and how
// often it ran; set_bytes(1024) gives the throughput figure something to work from.
CheckResult counting_bench(Bencher& bencher) {
  bench_calls.fetch_add(1);
  bench_thread = current_thread_id();
  bencher.set_bytes(1024);
  bencher.iter([] {
    bench_iterations.fetch_add(1);
    black_box(bench_iterations.load());
  });
  return CheckResult::success();
}

CheckResult panicking_bench(Bencher&) {
  panic("bench broke");
}

// Converted with as_check, the benchmark runs on a check thread like any check, and the iter
// closure runs exactly once.
TEST(LaunchCheck, BenchmarkRunsOnceAsACheckOutsideBenchmarkMode) {
  bench_calls = 0;
  bench_iterations = 0;
  TestCase converted{CaseDescriptor{.name = "bench"}, TestBody::bench(counting_bench).as_check(),
                     nullptr};
  auto run = run_check(converted);
  EXPECT_TRUE(run.thread_started);
  EXPECT_EQ(run.record.outcome.kind, TestOutcome::Kind::passed);
  EXPECT_EQ(bench_calls.load(), 1);
  EXPECT_EQ(bench_iterations.load(), 1);
}

// With include_benchmarks the benchmark is measured on the calling thread, so no check thread
// starts; the figures must be positive and the total at least the median.
TEST(LaunchCheck, BenchmarkIsMeasuredOnTheCallingThread) {
  bench_calls = 0;
  TestCase measured{CaseDescriptor{.name = "bench"}, TestBody::bench(counting_bench), nullptr};
  auto run = run_check(measured, RunOptions{.include_benchmarks = true});
  EXPECT_FALSE(run.thread_started);
  EXPECT_EQ(bench_thread.load(), current_thread_id());
  ASSERT_EQ(run.record.outcome.kind, TestOutcome::Kind::measured);
  const BenchSamples& figures = run.record.outcome.bench;
  EXPECT_GT(figures.median, 0.0);
  EXPECT_GE(figures.deviation, 0.0);
  EXPECT_GE(figures.total, figures.median);
  EXPECT_GT(figures.mib_per_second, 0u);

  // Standard error is captured and thrown away, keeping the panic report out of the test's output;
  // a panicking benchmark ends failed.
  testing::internal::CaptureStderr();
  TestCase broken{CaseDescriptor{.name = "broken"}, TestBody::bench(panicking_bench), nullptr};
  auto failed = run_check(broken, RunOptions{.include_benchmarks = true});
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(failed.record.outcome.kind, TestOutcome::Kind::failed);
}

}  // namespace
}  // namespace runner
