#include <unistd.h>

#include <string>

#include "cli/command_line.h"
#include "cli/duplicate_names.h"
#include "cli/listing.h"
#include "cli/option_interpretation.h"
#include "cli/report_paths.h"
#include "cli/settings.h"
#include "cli/sharding.h"
#include "core/fd_output.h"
#include "core/output_file.h"
#include "core/process_exit.h"
#include "core/text.h"
#include "core/time_limits.h"
#include "engine/capture/capture_guards.h"
#include "engine/context/check_context.h"
#include "engine/run/crash_epilogue.h"
#include "engine/run/interrupt.h"
#include "engine/run/run_console.h"
#include "engine/run/run_listeners.h"
#include "engine/run/scheduler.h"
#include "engine/supervise/supervised_worker.h"
#include "engine/supervise/supervisor.h"
#include "runner/embed.h"

RUNNER_BEGIN_NAMESPACE
namespace {

// A worker reads the command line its supervisor has already read and reported on: it writes
// nothing about it again.
[[noreturn]] void run_as_worker(const std::vector<std::string>& args,
                                const std::vector<TestCase>& cases,
                                const std::optional<PresetOptions>& preset) {
  set_process_settings(read_process_settings(env_text));
  Interpretation interpreted = interpret_command_line(args, {env_text, read_time_limits});
  auto* options = std::get_if<RunOptions>(&interpreted);
  if (options == nullptr) end_process(101);
  read_run_settings(*options, env_text);
  if (preset) options->show_output = preset->show_output;
  if (!options->no_capture) install_capture_guards();
  run_supervised_worker(*options, cases);
}

// One run and its report, the JUnit document also to XML_OUTPUT_FILE when it is set.
IoValue<bool> run_round(const RunOptions& options, const std::vector<TestCase>& cases,
                        const std::vector<std::string>& args) {
  std::optional<OutputFile> xml_file;
  if (options.xml_output_file) {
    IoValue<OutputFile> created =
        OutputFile::create_replacing(*options.xml_output_file, "XML_OUTPUT_FILE");
    if (!created.ok()) {
      (void)write_all(
          STDERR_FILENO,
          "error: " +
              unusable_file_error("XML_OUTPUT_FILE", *options.xml_output_file, created.error()) +
              "\n");
      end_process(101);
    }
    xml_file = std::move(created.value());
  }
  if (options.supervise) return run_supervised(options, cases, args, std::move(xml_file));
  install_crash_epilogue();
  IoValue<bool> result = run_console(options, cases, std::move(xml_file));
  remove_crash_epilogue();
  // A check crashed the process: what the run knew is reported, now it dies of the crash.
  if (crash_signal() != 0) finish_crash_epilogue();
  return result;
}

}  // namespace

void test_main(const std::vector<std::string>& args, std::vector<TestCase> cases,
               std::optional<PresetOptions> preset) {
  if (is_supervised_worker()) run_as_worker(args, cases, preset);
  ParseOutcome parsed = parse_command_line(args);
  if (std::holds_alternative<HelpShown>(parsed)) return;
  if (auto* error = std::get_if<OptionError>(&parsed)) {
    (void)write_all(STDERR_FILENO, "error: " + error->message + "\n");
    end_process(101);
  }
  RunOptions options = std::move(std::get<RunOptions>(parsed));
  if (auto error = read_sharding_settings(options, env_text)) {
    (void)write_all(STDERR_FILENO, "error: " + *error + "\n");
    end_process(101);
  }
  // Tags change what a listing shows as well as what a run runs.
  if (options.tags.stop) {
    (void)write_all(STDERR_FILENO, "error: " + *options.tags.stop + "\n");
    end_process(101);
  }
  if (auto error = resolve_report_paths(options)) {
    (void)write_all(STDERR_FILENO, "error: " + *error + "\n");
    end_process(101);
  }
  // Two checks with one name would be run, filtered and reported as one.
  if (auto error = duplicate_name_error(cases)) {
    (void)write_all(STDERR_FILENO, "error: " + *error + "\n");
    end_process(101);
  }
  if (preset) {
    options.show_output = preset->show_output;
  }

  if (options.list) {
    IoResult listed = list_cases(options, cases);
    if (!listed.ok()) {
      (void)write_all(STDERR_FILENO,
                      "error: io error when listing tests: " + listed.error().debug() + "\n");
      end_process(101);
    }
    return;
  }

  for (const std::optional<std::string>* stop : {&options.repeat.stop, &options.retries.stop}) {
    if (*stop) {
      (void)write_all(STDERR_FILENO, "error: " + **stop + "\n");
      end_process(101);
    }
  }

  // Files the caller asked for must be there before any check runs.
  if (options.shard_status_file) {
    if (auto error = touch_shard_status_file(*options.shard_status_file)) {
      (void)write_all(STDERR_FILENO, "error: " + *error + "\n");
      end_process(101);
    }
  }
  if (!options.no_capture) install_capture_guards();
  IoValue<bool> result = true;
  int interrupted_by = 0;
  install_interrupt_handler();
  // TEST_REPEAT rounds, each a whole run and report; without a count, TEST_REPEAT_UNTIL_FAIL
  // repeats until a round fails.
  const bool until_fail = !options.repeat.value && options.repeat_until_fail;
  const std::uint64_t rounds = options.repeat.value.value_or(1);
  const bool repeating = until_fail || rounds != 1;
  // Shuffled rounds take the seed plus their number, counted from 0.
  const std::optional<std::uint64_t> first_seed = repeating ? choose_seed(options) : std::nullopt;
  bool any_round_failed = false;
  for (std::uint64_t round = 0; until_fail || round < rounds; ++round) {
    RunOptions round_options = options;
    if (first_seed) round_options.shuffle_seed = *first_seed + round;
    const bool console_format =
        options.format == ReportFormat::pretty || options.format == ReportFormat::terse;
    if (repeating && console_format) {
      const std::string of_rounds = until_fail ? "" : " of " + std::to_string(rounds);
      (void)write_all(STDOUT_FILENO, "round " + std::to_string(round + 1) + of_rounds + "\n");
    }
    result = run_round(round_options, cases, args);
    if (!result.ok()) break;
    const bool failed = !result.value() || failures_outside_checks();
    any_round_failed = any_round_failed || failed;
    if (interrupt_signal() != 0 || (failed && options.repeat_until_fail)) break;
  }
  if (result.ok() && any_round_failed) result = false;
  interrupted_by = interrupt_signal();
  remove_interrupt_handler();
  remove_capture_guards();
  // An interrupted run ends as the signal says, whatever its checks did.
  const int failure_status = interrupted_by != 0 ? interrupted_exit_status(interrupted_by) : 101;
  if (!result.ok()) {
    const IoError& error = result.error();
    (void)write_all(STDERR_FILENO, is_listener_error(error)
                                       ? "error: " + error.message() + "\n"
                                       : "error: io error when running tests: " + error.debug() + "\n");
    end_process(failure_status);
  }
  // A failure that no check could take (a thread that outlived its check) fails the run too.
  if (interrupted_by != 0 || !result.value() || failures_outside_checks()) {
    end_process(failure_status);
  }
  seal_run_status();
}

RUNNER_END_NAMESPACE
