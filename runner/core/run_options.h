#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/time_limits.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

enum class ReportFormat { pretty, terse, json, junit };
enum class ColorMode { automatic, always, never };
enum class IgnoredMode { include, skip, only };

// A setting read with the options but judged where it is used, so that a listing never stops
// for a setting that only a run needs: its value, or the message a run stops with.
template <typename T>
struct JudgedSetting {
  std::optional<T> value;
  std::optional<std::string> stop;
};

// This process's part of a suite split across several processes or machines.
struct Shard {
  std::size_t index = 0;
  std::size_t total = 1;
};

// One term of TEST_TAGS: a check must have `tag` (or, unless `wanted`, must not have it).
struct TagTerm {
  std::string tag;
  bool wanted = true;
};

// The settings of one run, built once from the command line and the environment.
struct RunOptions {
  bool list = false;
  std::vector<std::string> filters;
  bool exact = false;
  bool force_run_in_process = false;
  bool exclude_should_panic = false;
  IgnoredMode ignored_mode = IgnoredMode::skip;
  bool include_tests = true;
  bool include_benchmarks = false;
  std::optional<std::string> logfile;
  bool no_capture = false;
  ColorMode color = ColorMode::automatic;
  ReportFormat format = ReportFormat::pretty;
  bool shuffle = false;
  std::optional<std::uint64_t> shuffle_seed;
  std::optional<std::size_t> test_threads;
  std::vector<std::string> skip;
  std::optional<TimeLimits> time_limits;
  bool show_output = false;
  bool run_in_child_processes = false;
  bool fail_fast = false;
  // From the sharding protocol of distributed test runners (TEST_TOTAL_SHARDS and friends).
  std::optional<Shard> shard;
  std::optional<std::string> shard_status_file;
  std::optional<std::string> xml_output_file;
  // Supervised runs (TEST_SUPERVISE) and their time limit in seconds (TEST_KILL_AFTER).
  bool supervise = false;
  JudgedSetting<std::uint64_t> kill_after;
  // TEST_THREADS, used when --test-threads is not given.
  JudgedSetting<std::size_t> threads_setting;
  // TEST_TAGS: every term must hold for a check to be selected. A malformed value stops
  // listings and runs alike, since it changes what they select.
  JudgedSetting<std::vector<TagTerm>> tags;
  // TEST_LIST_TAGS: the JSON listing shows each check's tags.
  bool list_tags = false;
  // TEST_REPEAT: the run is made this many times, each round a complete report;
  // TEST_REPEAT_UNTIL_FAIL: no round starts after a failed one.
  JudgedSetting<std::uint64_t> repeat;
  bool repeat_until_fail = false;
  // TEST_RETRIES: a failing check is run again, alone, up to this many times.
  JudgedSetting<std::size_t> retries;
};

RUNNER_END_NAMESPACE
