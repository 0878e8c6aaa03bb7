// The report files (--logfile, XML_OUTPUT_FILE, TEST_SHARD_STATUS_FILE) against what checks and
// callers can do to them: change the working directory, close and reuse descriptors, name a
// FIFO nobody reads, a folder, an empty path or a full device; and the settings that count time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "core/sanitized_build.h"
#include "support/golden.h"
#include "support/process.h"

namespace {

using test_support::fixture;
using test_support::mask_times;
using test_support::pipe_to;
using test_support::read_file;
using test_support::run;
using test_support::TempDir;
using Env = std::map<std::string, std::string>;

const std::string kWarning = "warning: `--logfile` is deprecated";

std::set<std::string> entries(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// The shard settings that make the runner create its status file.
Env with_status_file(Env env, const std::string& path) {
  env["TEST_TOTAL_SHARDS"] = "1";
  env["TEST_SHARD_INDEX"] = "0";
  env["TEST_SHARD_STATUS_FILE"] = path;
  return env;
}

// Relative report paths name files in the folder the run started in, whatever a check does to
// the working directory afterwards.
TEST(ReportFiles, RelativePathsStayWhereTheRunStarted) {
  TempDir dir;
  auto r =
      run(fixture("report_files"),
          {.args = {"--test-threads", "1", "--logfile", "run.log", "--exact", "changes_directory",
                    "passes_afterwards"},
           .env = with_status_file(
               {{"XML_OUTPUT_FILE", "report.xml"}, {"REPORT_FILES_DIR", dir.path()}}, "status"),
           .cwd = dir.path()});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, kWarning);
  EXPECT_EQ(entries(dir.path()),
            (std::set<std::string>{"elsewhere", "report.xml", "run.log", "status"}));
  EXPECT_TRUE(entries(dir.file("elsewhere")).empty());
  EXPECT_EQ(read_file(dir.file("run.log")), "ok changes_directory\nok passes_afterwards\n");
  EXPECT_GOLDEN("report_files/two_passes.xml", mask_times(read_file(dir.file("report.xml"))));
}

// A check that closes every descriptor above 2 and opens its own log under one of their numbers
// gets none of the runner's reports in it; the reports are complete where they belong.
TEST(ReportFiles, ClosedDescriptorsAreOpenedAgainByTheirPath) {
  TempDir dir;
  auto r =
      run(fixture("report_files"),
          {.args = {"--test-threads", "1", "--logfile", dir.file("run.log"), "--exact",
                    "closes_descriptors_and_opens_a_log", "passes_afterwards"},
           .env = {{"XML_OUTPUT_FILE", dir.file("report.xml")}, {"REPORT_FILES_DIR", dir.path()}}});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(read_file(dir.file("daemon.log")), "daemon started\n");
  EXPECT_EQ(read_file(dir.file("run.log")),
            "ok closes_descriptors_and_opens_a_log\nok passes_afterwards\n");
  const std::string document = read_file(dir.file("report.xml"));
  EXPECT_EQ(pipe_to("xmllint --noout -", document), 0) << document;
  EXPECT_NE(document.find("tests=\"2\""), std::string::npos) << document;
  EXPECT_NE(document.find("name=\"closes_descriptors_and_opens_a_log\""), std::string::npos);
  EXPECT_NE(document.find("name=\"passes_afterwards\""), std::string::npos);
  EXPECT_EQ(entries(dir.path()), (std::set<std::string>{"daemon.log", "report.xml", "run.log"}));
}

// Closing every descriptor from 3 to 1023 leaves a supervised worker's pipes alone: the check and
// the one running beside it (or after it) pass in both modes, at one thread and at two.
TEST(ReportFiles, ClosingDescriptorsLeavesTheSupervisedWorkerAlone) {
  for (const Env& mode : {Env{}, Env{{"TEST_SUPERVISE", "1"}}}) {
    for (const char* threads : {"1", "2"}) {
      SCOPED_TRACE(std::string(mode.empty() ? "in-process" : "supervised") + ", threads " +
                   threads);
      TempDir dir;
      auto r = run(fixture("report_files"),
                   {.args = {"--test-threads", threads, "--exact",
                             "closes_descriptors_and_opens_a_log", "runs_beside_the_closing_check"},
                    .env = [&] {
                      Env env = mode;
                      env["REPORT_FILES_DIR"] = dir.path();
                      return env;
                    }()});
      EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
      EXPECT_EQ(r.err, "");
      EXPECT_NE(r.out.find("test closes_descriptors_and_opens_a_log ... ok\n"), std::string::npos)
          << r.out;
      EXPECT_NE(r.out.find("test runs_beside_the_closing_check ... ok\n"), std::string::npos)
          << r.out;
      EXPECT_NE(r.out.find("test result: ok. 2 passed; 0 failed;"), std::string::npos) << r.out;
      EXPECT_EQ(read_file(dir.file("daemon.log")), "daemon started\n");
    }
  }
}

// A check that closes even the worker's pipes (every descriptor above 2, however high) breaks
// its worker: it is reported failed, never passed, and the checks after it run in a new worker.
// In one process it passes.
TEST(ReportFiles, ClosingTheWorkersPipesFailsTheCheckThatDidIt) {
  const std::string checks[] = {"--exact", "closes_every_descriptor_there_is", "passes_afterwards"};
  for (const char* threads : {"1", "2"}) {
    SCOPED_TRACE(std::string("threads ") + threads);
    std::vector<std::string> args = {"--test-threads", threads};
    args.insert(args.end(), std::begin(checks), std::end(checks));
    auto in_process = run(fixture("report_files"), {.args = args});
    EXPECT_EQ(in_process.exit_code, 0) << in_process.out << in_process.err;
    auto r = run(fixture("report_files"), {.args = args, .env = {{"TEST_SUPERVISE", "1"}}});
    EXPECT_EQ(r.exit_code, 101) << r.out << r.err;
    EXPECT_NE(r.out.find("test closes_every_descriptor_there_is ... FAILED\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("test passes_afterwards ... ok\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("---- closes_every_descriptor_there_is stdout ----\nnote: process "
                         "exited with status 101\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("test result: FAILED. 1 passed; 1 failed;"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("error: supervised worker: a test closed the worker's pipe to the "
                         "supervisor\n"),
              std::string::npos)
        << r.err;
  }
}

// The whole fixture, supervised: the check that cuts its worker's pipes ends that worker and the
// checks after it run in a new one, where the check that waits for its neighbour to close the
// descriptors waits in vain, gives up and fails. The run ends, every check reported once. The
// kill limit and the outer limit turn a wait that never ends into a failure, not a hung test.
TEST(ReportFiles, WholeFixtureSupervisedEnds) {
  const std::string names[] = {"changes_directory",
                               "closes_descriptors_and_opens_a_log",
                               "closes_every_descriptor_there_is",
                               "passes_afterwards",
                               "prints_many_short_lines",
                               "runs_beside_the_closing_check",
                               "takes_the_report_path"};
  for (const char* threads : {"1", "2"}) {
    SCOPED_TRACE(std::string("threads ") + threads);
    TempDir dir;
    auto r = run(fixture("report_files"), {.args = {"--test-threads", threads},
                                           .env = {{"TEST_SUPERVISE", "1"},
                                                   {"TEST_KILL_AFTER", "30"},
                                                   {"REPORT_FILES_DIR", dir.path()},
                                                   {"REPORT_FILES_NEIGHBOUR_WAIT_MS", "1000"}},
                                           .timeout_seconds = 50});
    EXPECT_EQ(r.signal, 0) << r.out << r.err;
    EXPECT_EQ(r.exit_code, 101) << r.out << r.err;
    // Once, or twice when that check ran beside another and then alone.
    const std::string cut =
        "error: supervised worker: a test closed the worker's pipe to the supervisor\n";
    EXPECT_TRUE(r.err == cut || (std::string(threads) == "2" && r.err == cut + cut)) << r.err;
    for (const std::string& name : names) {
      const std::string line = "test " + name + " ... ";
      const std::size_t first = r.out.find(line);
      EXPECT_NE(first, std::string::npos) << name << "\n" << r.out;
      EXPECT_EQ(r.out.find(line, first + 1), std::string::npos) << name << "\n" << r.out;
    }
    EXPECT_NE(r.out.find("test closes_every_descriptor_there_is ... FAILED\n"), std::string::npos)
        << r.out;
    // One thread runs the checks in order, so the rest of the run is the same every time.
    if (std::string(threads) == "1") {
      EXPECT_GOLDEN("report_files/whole_fixture_supervised.txt", mask_times(r.out));
    }
  }
}

// A FIFO that nobody reads, or a folder, named as a report file: one line naming the setting and
// the path, before any check runs, within an outer limit of five seconds.
TEST(ReportFiles, FifoWithoutReaderOrFolderIsAnErrorBeforeAnyCheck) {
  TempDir dir;
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  struct Case {
    std::string path;
    std::vector<std::string> args;
    Env env;
    std::string err;
  };
  const std::string no_reader = "\"a FIFO with no reader\"";
  const Case cases[] = {
      {fifo,
       {"--logfile", fifo},
       {},
       kWarning + "error: io error when running tests: no_reader: " + no_reader + " (--logfile \"" +
           fifo + "\")\n"},
      {fifo,
       {},
       {{"XML_OUTPUT_FILE", fifo}},
       "error: cannot create XML_OUTPUT_FILE \"" + fifo + "\": a FIFO with no reader\n"},
      {fifo,
       {},
       with_status_file({}, fifo),
       "error: cannot create TEST_SHARD_STATUS_FILE \"" + fifo + "\": a FIFO with no reader\n"},
      {dir.path(),
       {"--logfile", dir.path()},
       {},
       kWarning +
           "error: io error when running tests: os error 21 (is_a_directory): \"Is a "
           "directory\" (--logfile \"" +
           dir.path() + "\")\n"},
      {dir.path(),
       {},
       with_status_file({}, dir.path()),
       "error: cannot create TEST_SHARD_STATUS_FILE \"" + dir.path() +
           "\": Is a directory (os error 21)\n"},
  };
  for (const Case& c : cases) {
    for (const Env& supervision : {Env{}, Env{{"TEST_SUPERVISE", "1"}}}) {
      std::vector<std::string> args = {"5", fixture("report_files")};
      args.insert(args.end(), c.args.begin(), c.args.end());
      Env env = c.env;
      env.insert(supervision.begin(), supervision.end());
      auto r = run("/usr/bin/timeout", {.args = args, .env = env, .timeout_seconds = 30});
      EXPECT_EQ(r.exit_code, 101) << c.err;
      EXPECT_EQ(r.out, "") << c.err;
      EXPECT_EQ(r.err, c.err);
    }
  }
  EXPECT_EQ(entries(dir.path()), std::set<std::string>{"fifo"});
}

// A FIFO or a pipe that has a reader is written as a file is.
TEST(ReportFiles, FifoWithAReaderKeepsWorking) {
  TempDir dir;
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  auto r =
      run(fixture("report_files"), {.args = {"--logfile", fifo, "--exact", "passes_afterwards"},
                                    .env = {{"REPORT_FILES_DIR", dir.path()}}});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  char buffer[256];
  const ssize_t n = read(reader, buffer, sizeof buffer);
  close(reader);
  EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0), "ok passes_afterwards\n");

  auto piped = run(
      fixture("report_files"),
      {.args = {"--test-threads", "1", "--logfile", "/dev/stdout", "--exact", "passes_afterwards"},
       .env = {{"REPORT_FILES_DIR", dir.path()}}});
  EXPECT_EQ(piped.exit_code, 0) << piped.err;
  EXPECT_NE(piped.out.find("ok passes_afterwards\n"), std::string::npos) << piped.out;
}

// An empty XML_OUTPUT_FILE or TEST_SHARD_STATUS_FILE names no file: the run goes on as without it
// and leaves nothing in the working directory.
TEST(ReportFiles, EmptyPathIsUnset) {
  TempDir dir;
  auto r = run(fixture("minimal"), {.args = {"--test-threads", "1"},
                                    .env = with_status_file({{"XML_OUTPUT_FILE", ""}}, ""),
                                    .cwd = dir.path()});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  auto plain = run(fixture("minimal"), {.args = {"--test-threads", "1"}});
  EXPECT_EQ(mask_times(r.out), mask_times(plain.out));
  EXPECT_TRUE(entries(dir.path()).empty());
}

// A report that cannot be written, or put in place, names its setting and path in the error.
TEST(ReportFiles, WriteAndRenameErrorsNameTheFile) {
  TempDir dir;
  const std::string report = dir.file("report.xml");
  struct Case {
    std::vector<std::string> args;
    Env env;
    std::string err;
  };
  const Case cases[] = {
      {{"--logfile", "/dev/full", "--exact", "passes_afterwards"},
       {},
       kWarning +
           "error: io error when running tests: os error 28 (storage_full): \"No space left on "
           "device\" (--logfile \"/dev/full\")\n"},
      {{"--exact", "passes_afterwards"},
       {{"XML_OUTPUT_FILE", "/dev/full"}},
       "error: io error when running tests: os error 28 (storage_full): \"No space left on "
       "device\" (XML_OUTPUT_FILE \"/dev/full\")\n"},
      {{"--exact", "takes_the_report_path"},
       {{"XML_OUTPUT_FILE", report}},
       "error: io error when running tests: os error 21 (is_a_directory): \"Is a directory\" "
       "(XML_OUTPUT_FILE \"" +
           report + "\")\n"},
  };
  for (const Case& c : cases) {
    auto r = run(fixture("report_files"), {.args = c.args, .env = c.env});
    EXPECT_EQ(r.exit_code, 101);
    EXPECT_EQ(r.err, c.err);
  }
}

// A kill limit past what the monotonic clock holds is the longest it holds: no check is killed.
TEST(ReportFiles, KillLimitPastTheClockNeverKills) {
  auto plain = run(fixture("minimal"), {.args = {"--test-threads", "1"}});
  for (const char* seconds : {"9000000000", "10000000000", "18446744073709551615"}) {
    auto r =
        run(fixture("minimal"), {.args = {"--test-threads", "1"},
                                 .env = {{"TEST_SUPERVISE", "1"}, {"TEST_KILL_AFTER", seconds}}});
    EXPECT_EQ(r.exit_code, 0) << seconds << r.out;
    EXPECT_EQ(mask_times(r.out), mask_times(plain.out)) << seconds;
  }
}

// The XML report of a check that printed many short lines stays within twice the output's size,
// is read by a parser without raising its limits, and the JUnit run's peak memory stays within
// three times the output (the document on standard output keeps its line-per-section form and
// goes to the null device here).
TEST(ReportFiles, JunitReportOfShortLinesStaysProportional) {
  TempDir dir;
  // Sanitized builds skip the memory figure below, so they need no large report to show it.
  constexpr std::size_t kBytes = runner::kSanitizedBuild ? 2'000'000 : 20'000'000;
  const std::string report = dir.file("report.xml");
  auto r = run("/bin/sh",
               {.args = {"-c",
                         "exec /usr/bin/time -f 'peak %M' -o \"$0\" \"$1\" -Z unstable-options "
                         "--format junit --exact prints_many_short_lines > /dev/null",
                         dir.file("time"), fixture("report_files")},
                .env = {{"XML_OUTPUT_FILE", report},
                        {"TEST_ALLOW_UNSTABLE", "1"},
                        {"REPORT_FILES_OUTPUT_BYTES", std::to_string(kBytes)}}});
  EXPECT_EQ(r.exit_code, 101) << r.err;
  const std::size_t size = std::filesystem::file_size(report);
  EXPECT_GT(size, kBytes);
  EXPECT_LT(size, 2 * kBytes);
  EXPECT_EQ(pipe_to("xmllint --noout " + report, ""), 0);
  const std::string time = read_file(dir.file("time"));
  const std::size_t at = time.rfind("peak ");
  ASSERT_NE(at, std::string::npos) << time;
  const std::size_t peak_bytes = std::stoull(time.substr(at + 5)) * 1024;
  // A sanitizer's shadow memory and quarantine say nothing about the runner's own.
  if (!runner::kSanitizedBuild) {
    EXPECT_LT(peak_bytes, 3 * kBytes) << time;
  }
}

}  // namespace
