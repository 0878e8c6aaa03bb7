#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/run_options.h"
#include "runner/test_case.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

using EnvLookup = std::function<std::optional<std::string>(const char*)>;

// Reads TEST_TOTAL_SHARDS, TEST_SHARD_INDEX, TEST_SHARD_STATUS_FILE and XML_OUTPUT_FILE into the
// options. Returns an error message for invalid shard values; with none set nothing changes.
std::optional<std::string> read_sharding_settings(RunOptions& options, const EnvLookup& env);

// Keeps this shard's share of the selected cases (or of their positions): every total-th one,
// starting at index.
template <typename Item>
std::vector<Item> keep_shard(const Shard& shard, std::vector<Item> items) {
  std::vector<Item> kept;
  kept.reserve(items.size() / shard.total + 1);
  for (std::size_t i = shard.index; i < items.size(); i += shard.total) {
    kept.push_back(std::move(items[i]));
  }
  return kept;
}

// Creates the status file or updates its modification time, telling the caller that this
// program honours sharding.
void touch_shard_status_file(const std::string& path);

RUNNER_END_NAMESPACE
