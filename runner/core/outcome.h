#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/duration.h"
#include "runner/test_case.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// Figures of a measured benchmark, in nanoseconds per iteration.
struct BenchSamples {
  double median = 0;
  double deviation = 0;  // largest minus smallest sample
  double total = 0;      // sum of all samples
  std::uint64_t mib_per_second = 0;
};

// "1,234 ns/iter (+/- 56)", and " = 1,024 MiB/s" when a throughput was measured: whole
// nanoseconds with thousands separators, for the console reports and the log file.
std::string measurement_summary(const BenchSamples& samples);

// A figure rounded to a whole number with "," between groups of three digits; negative and
// not-a-number figures count as 0.
std::string grouped_whole_number(double value);

// How one check ended.
struct TestOutcome {
  enum class Kind { passed, failed, failed_with_message, ignored, measured, time_limit_exceeded };
  Kind kind = Kind::passed;
  std::string message;  // failed_with_message, or the reason of a skipped check
  BenchSamples bench;   // measured only

  static TestOutcome passed() { return {Kind::passed, {}, {}}; }
  static TestOutcome failed() { return {Kind::failed, {}, {}}; }
  static TestOutcome failed_with(std::string m) {
    return {Kind::failed_with_message, std::move(m), {}};
  }
  static TestOutcome ignored() { return {Kind::ignored, {}, {}}; }
  // Ignored at run time (runner::skip); the reason is shown as a declared ignore's would be.
  static TestOutcome skipped(std::string reason) { return {Kind::ignored, std::move(reason), {}}; }
  static TestOutcome measured(BenchSamples s) { return {Kind::measured, {}, s}; }
  static TestOutcome time_limit_exceeded() { return {Kind::time_limit_exceeded, {}, {}}; }

  // Failed, failed with a message, or time limit exceeded.
  bool is_failure() const {
    return kind == Kind::failed || kind == Kind::failed_with_message ||
           kind == Kind::time_limit_exceeded;
  }
};

// An attempt of a check that failed and was run again (TEST_RETRIES).
struct FailedAttempt {
  TestOutcome outcome;
  std::string captured_output;
};

// The record of one finished check, sent once per check to the run driver.
struct FinishedTest {
  std::size_t id = 0;
  CaseDescriptor descriptor;
  TestOutcome outcome;
  std::optional<Duration> exec_time;
  std::string captured_output;
  // The attempts before this one, when it failed and was run again.
  std::vector<FailedAttempt> failed_attempts;
};

RUNNER_END_NAMESPACE
