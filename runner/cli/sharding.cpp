/*
 * Reads the sharding and XML report settings from the environment, and creates or touches the
 * shard status file. Shard values are checked in order (total, then index, then index below
 * total), and the first problem found is returned. The shard and its status file are recorded only
 * when both shard variables are set.
 */
#include "cli/sharding.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/number.h"
#include "core/open_without_blocking.h"
#include "runner/debug_form.h"

RUNNER_BEGIN_NAMESPACE
namespace {

// An empty path names no file: the setting counts as unset.
std::optional<std::string> non_empty(std::optional<std::string> path) {
  if (path && path->empty()) return std::nullopt;
  return path;
}

}  // namespace

std::optional<std::string> read_sharding_settings(RunOptions& options, const EnvLookup& env) {
  auto total_text = env("TEST_TOTAL_SHARDS");
  auto index_text = env("TEST_SHARD_INDEX");
  // With only one of the two set, sharding stays off and no error is given.
  if (total_text && index_text) {
    auto total = parse_unsigned(*total_text);
    if (!std::holds_alternative<std::uint64_t>(total) || std::get<std::uint64_t>(total) == 0) {
      return "TEST_TOTAL_SHARDS must be a positive number (was " + *total_text + ")";
    }
    auto index = parse_unsigned(*index_text);
    if (!std::holds_alternative<std::uint64_t>(index)) {
      return "TEST_SHARD_INDEX must be a number (was " + *index_text + ")";
    }
    // Example: a total of 4 allows indexes 0 to 3; an index of 4 is refused.
    if (std::get<std::uint64_t>(index) >= std::get<std::uint64_t>(total)) {
      return "TEST_SHARD_INDEX must be below TEST_TOTAL_SHARDS (was " + *index_text + " of " +
             *total_text + ")";
    }
    options.shard = Shard{static_cast<std::size_t>(std::get<std::uint64_t>(index)),
                          static_cast<std::size_t>(std::get<std::uint64_t>(total))};
    options.shard_status_file = non_empty(env("TEST_SHARD_STATUS_FILE"));
  }
  // Read whether or not sharding is on, and replaces any earlier value.
  options.xml_output_file = non_empty(env("XML_OUTPUT_FILE"));
  return std::nullopt;
}

std::string unusable_file_error(const char* setting, const std::string& path,
                                const IoError& error) {
  return std::string("cannot create ") + setting + " " + debug_text(path) + ": " + error.display();
}

std::optional<std::string> touch_shard_status_file(const std::string& path) {
  // Opened with O_CREAT, so a missing file is created.
  IoValue<int> opened = open_without_blocking(path, O_CREAT);
  if (!opened.ok()) return unusable_file_error("TEST_SHARD_STATUS_FILE", path, opened.error());
  const int fd = opened.value();
  // A null times argument sets both the access and modification times to now. errno is saved first
  // because close may change it.
  int updated = futimens(fd, nullptr);
  int error = errno;
  close(fd);
  if (updated != 0) return unusable_file_error("TEST_SHARD_STATUS_FILE", path, IoError::os(error));
  return std::nullopt;
}

RUNNER_END_NAMESPACE
