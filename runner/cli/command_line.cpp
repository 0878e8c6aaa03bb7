#include "cli/command_line.h"

#include <unistd.h>

#include "cli/option_interpretation.h"
#include "cli/settings.h"
#include "core/fd_output.h"
#include "core/text.h"
#include "core/time_limits.h"
#include "runner/panic.h"

RUNNER_BEGIN_NAMESPACE

ParseOutcome parse_command_line(const std::vector<std::string>& args) {
  // Before anything else, so that a panic while reading the rest is reported as asked.
  set_process_settings(read_process_settings(env_text));
  Environment environment{env_text, read_time_limits};
  Interpretation result = interpret_command_line(args, environment);

  if (auto* help = std::get_if<HelpRequested>(&result)) {
    IoResult written = write_all(STDOUT_FILENO, help->text);
    if (!written.ok()) panic("failed printing to stdout: " + written.error().display());
    return HelpShown{};
  }
  if (auto* stop = std::get_if<SettingStop>(&result)) panic(stop->message);
  if (auto* error = std::get_if<OptionError>(&result)) return *error;

  RunOptions& options = std::get<RunOptions>(result);
  read_run_settings(options, environment.setting);
  if (options.logfile) {
    // The option still works; a failure to warn about it is not worth stopping for.
    (void)write_all(STDERR_FILENO, "warning: `--logfile` is deprecated");
  }
  return std::move(options);
}

RUNNER_END_NAMESPACE
