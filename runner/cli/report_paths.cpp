/*
 * Makes each set report path in the options absolute, walking a table that pairs each path slot
 * with the setting name used in an error message.
 */
#include "cli/report_paths.h"

#include "core/absolute_path.h"
#include "runner/debug_form.h"

RUNNER_BEGIN_NAMESPACE

std::optional<std::string> resolve_report_paths(RunOptions& options) {
  struct Path {
    const char* setting;
    std::optional<std::string>* path;
  };
  const Path paths[] = {{"--logfile", &options.logfile},
                        {"XML_OUTPUT_FILE", &options.xml_output_file},
                        {"TEST_SHARD_STATUS_FILE", &options.shard_status_file}};
  for (const Path& entry : paths) {
    if (!*entry.path) continue;
    IoValue<std::string> absolute = absolute_path(**entry.path);
    // Returns at the first failure. Slots earlier in the table are already absolute; the failing
    // slot and any later ones stay as given.
    if (!absolute.ok()) {
      return std::string("cannot resolve ") + entry.setting + " " + debug_text(**entry.path) +
             ": " + absolute.error().display();
    }
    *entry.path = std::move(absolute.value());
  }
  return std::nullopt;
}

RUNNER_END_NAMESPACE
