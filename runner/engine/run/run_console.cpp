#include "engine/run/run_console.h"

#include "core/process_exit.h"
#include "engine/check/launch.h"
#include "engine/run/run_driver.h"
#include "engine/run/run_wide_hooks.h"
#include "engine/run/scheduler.h"
#include "engine/run/thread_count.h"
#include "report/console_output.h"
#include "report/file_sink.h"
#include "report/writers.h"

RUNNER_BEGIN_NAMESPACE

IoValue<bool> run_console(const RunOptions& given, const std::vector<TestCase>& cases,
                          std::optional<OutputFile> xml_output_file) {
  RunOptions options = given;
  options.test_threads = thread_count(given);
  return run_console(
      options, cases,
      [&](const RunPlan& plan, std::size_t threads, const EventHandler& handler) {
        const bool runs_any = !plan.check_ids.empty() || !plan.benchmark_ids.empty();
        if (runs_any && !run_before_all_hooks(!options.no_capture)) end_process(101);
        IoResult result = run_plan(options, cases, plan, threads, handler,
                                   Launcher(&launch_check), kWarningTime);
        if (runs_any) run_after_all_hooks(!options.no_capture);
        return result;
      },
      std::move(xml_output_file));
}

IoValue<bool> run_console(const RunOptions& given, const std::vector<TestCase>& cases,
                          const PlanExecutor& execute, std::optional<OutputFile> xml_output_file,
                          std::shared_ptr<ByteSink> stdout_sink) {
  // The thread count is decided once, here, before anything is written: a bad TEST_THREADS
  // stops the process without a partial report. Everything below takes it from the options.
  RunOptions options = given;
  options.test_threads = thread_count(given);
  WriterSettings settings;
  settings.name_width = name_width(cases);
  settings.parallel = *options.test_threads >= 2;
  settings.time_limits = options.time_limits;
  ConsoleOutput console = open_console_output(colour_in_use(options), std::move(stdout_sink));
  std::unique_ptr<ReportWriter> writer =
      make_run_writer(options.format, std::move(console), settings);
  std::shared_ptr<FileSink> xml_file;
  if (xml_output_file) {
    // A distributed test runner collects the JUnit document from this file, whatever the
    // console shows. It replaces an earlier report only once it is complete.
    xml_file = std::make_shared<FileSink>(std::move(*xml_output_file));
    ConsoleOutput xml_output(xml_file, nullptr, false);
    writer = with_junit_copy(std::move(writer), std::move(xml_output));
  }
  IoValue<bool> result = run_with_writer(options, cases, *writer, execute);
  if (result.ok() && xml_file) RUNNER_TRY(xml_file->commit());
  return result;
}

RUNNER_END_NAMESPACE
