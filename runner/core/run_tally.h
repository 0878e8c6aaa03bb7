#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/duration.h"
#include "core/output_file.h"
#include "runner/test_case.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

struct TallyEntry {
  CaseDescriptor descriptor;
  std::string output;
};

// Counters and lists of one run, kept by the run driver and read by the writers.
struct RunTally {
  std::optional<OutputFile> log_file;
  std::size_t total = 0;
  std::size_t passed = 0;
  std::size_t failed = 0;
  std::size_t ignored = 0;
  std::size_t filtered_out = 0;
  std::size_t measured = 0;
  std::optional<Duration> run_time;
  std::vector<TallyEntry> failures;
  std::vector<TallyEntry> successes;
  std::vector<TallyEntry> ignores;
  std::vector<TallyEntry> time_failures;
  // Checks that failed, were run again and passed (TEST_RETRIES), with every attempt's output.
  std::vector<TallyEntry> flaky;
  bool show_output = false;
  // Faults that no check's report could hold (a worker process that died between checks, or a
  // thread that failed after its check had been reported): they fail the run all the same.
  std::size_t faults = 0;
  // The run was stopped by SIGINT or SIGTERM: checks that never started are not reported.
  bool interrupted = false;
};

// No check failed and nothing else went wrong.
inline bool run_passed(const RunTally& tally) { return tally.failed == 0 && tally.faults == 0; }

// What a listing hands to on_discovery_finish.
struct ListingCounts {
  std::size_t tests = 0;
  std::size_t benchmarks = 0;
  std::size_t ignored = 0;
};

RUNNER_END_NAMESPACE
