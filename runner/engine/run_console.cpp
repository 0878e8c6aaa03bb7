#include "engine/run_console.h"

#include "engine/launch.h"
#include "engine/run_driver.h"
#include "engine/scheduler.h"
#include "engine/thread_count.h"
#include "report/console_output.h"
#include "report/file_sink.h"
#include "report/tee_writer.h"
#include "report/writers.h"

RUNNER_BEGIN_NAMESPACE

IoValue<bool> run_console(const RunOptions& options, const std::vector<TestCase>& cases) {
  return run_console(options, cases,
                     [&](const RunPlan& plan, std::size_t threads, const EventHandler& handler) {
                       return run_plan(options, cases, plan, threads, handler,
                                       Launcher(&launch_check), kWarningTime);
                     });
}

IoValue<bool> run_console(const RunOptions& options, const std::vector<TestCase>& cases,
                          const PlanExecutor& execute) {
  // The thread count is decided here, before anything is written: a bad TEST_THREADS stops the
  // process without a partial report.
  WriterSettings settings;
  settings.name_width = name_width(cases);
  settings.colour_enabled = colour_in_use(options);
  settings.parallel = thread_count(options) >= 2;
  settings.time_limits = options.time_limits;
  // Without colour the terminal description would never be used, so it is not read.
  ConsoleOutput console = settings.colour_enabled
                              ? open_console_output()
                              : ConsoleOutput(std::make_shared<StdoutSink>(), nullptr);
  std::unique_ptr<ReportWriter> writer =
      make_run_writer(options.format, std::move(console), settings);
  if (options.xml_output_file) {
    // A distributed test runner collects the JUnit document from this file, whatever the
    // console shows.
    IoValue<OutputFile> file = OutputFile::create(*options.xml_output_file);
    if (!file.ok()) return file.error();
    ConsoleOutput xml_output(std::make_shared<FileSink>(std::move(file.value())), nullptr);
    writer = std::make_unique<TeeWriter>(
        std::move(writer), make_run_writer(ReportFormat::junit, std::move(xml_output), settings));
  }
  return run_with_writer(options, cases, *writer, execute);
}

RUNNER_END_NAMESPACE
