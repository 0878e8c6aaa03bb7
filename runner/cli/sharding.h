#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/run_options.h"
#include "runner/test_case.h"

namespace runner {

using EnvLookup = std::function<std::optional<std::string>(const char*)>;

// Reads TEST_TOTAL_SHARDS, TEST_SHARD_INDEX, TEST_SHARD_STATUS_FILE and XML_OUTPUT_FILE into the
// options. Returns an error message for invalid shard values; with none set nothing changes.
std::optional<std::string> read_sharding_settings(RunOptions& options, const EnvLookup& env);

// Keeps this shard's share of the selected cases: every total-th case, starting at index.
std::vector<TestCase> keep_shard(const Shard& shard, std::vector<TestCase> cases);

// Creates the status file or updates its modification time, telling the caller that this
// program honours sharding.
void touch_shard_status_file(const std::string& path);

}  // namespace runner
