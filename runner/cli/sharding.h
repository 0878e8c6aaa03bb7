#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/settings.h"
#include "core/io_error.h"
#include "core/run_options.h"
#include "runner/test_case.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// Reads TEST_TOTAL_SHARDS, TEST_SHARD_INDEX, TEST_SHARD_STATUS_FILE and XML_OUTPUT_FILE into the
// options. Returns an error message for invalid shard values; with none set nothing changes. An
// empty file path counts as unset.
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
// program honours sharding. An error is one line naming the setting, the path and the reason.
std::optional<std::string> touch_shard_status_file(const std::string& path);

// The error line for a file named by an environment setting that cannot be created:
// "cannot create {setting} {path in debug form}: {reason}".
std::string unusable_file_error(const char* setting, const std::string& path, const IoError& error);

RUNNER_END_NAMESPACE
