// Runs stopped from outside while a check is running (a CI job that times out, Ctrl-C): every
// report format is complete, names the check that was running, and the process ends with
// 128 + the signal's number.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "support/golden.h"
#include "support/process.h"

namespace {

using test_support::fixture;
using test_support::mask_times;
using test_support::pipe_to;
using test_support::TempDir;

bool exists(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0;
}

// Runs the interrupt fixture and sends `sig` once every check in `running` has written its marker
// (or after 30 s, so that a fault ends the test instead of hanging it).
test_support::RunResult run_and_stop(std::vector<std::string> args,
                                     std::map<std::string, std::string> env,
                                     std::vector<std::string> running, int sig = SIGTERM) {
  TempDir markers;
  env["INTERRUPT_MARKER_DIR"] = markers.path();
  env["TEST_ALLOW_UNSTABLE"] = "1";
  args.insert(args.begin(), {"-Z", "unstable-options"});
  return test_support::run(
      fixture("interrupt"),
      {.args = std::move(args),
       .env = std::move(env),
       .timeout_seconds = 60,
       .while_running = [&](int pid) {
         const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         auto all_started = [&] {
           for (const auto& name : running) {
             if (!exists(markers.file(name))) return false;
           }
           return true;
         };
         while (!all_started() && std::chrono::steady_clock::now() < give_up) {
           std::this_thread::sleep_for(std::chrono::milliseconds(5));
         }
         kill(pid, sig);
       }});
}

const char* kJsonLinesEndWithTheSuiteEvent =
    "python3 -c 'import json,sys\n"
    "lines=[json.loads(l) for l in sys.stdin.buffer.read().decode(\"utf-8\").splitlines()]\n"
    "assert lines[-1][\"type\"]==\"suite\" and lines[-1][\"event\"]==\"failed\", lines[-1]\n"
    "assert lines[-1][\"passed\"]==1 and lines[-1][\"failed\"]==1, lines[-1]'";

// The document's counts match its elements: every check counted in tests is a testcase or is
// counted as skipped, also when checks never started.
const char* kJunitCountsMatchElements =
    "python3 -c 'import sys,xml.etree.ElementTree as t\n"
    "suite=t.fromstring(sys.stdin.buffer.read()).find(\"testsuite\")\n"
    "cases=len(suite.findall(\"testcase\"))\n"
    "assert int(suite.get(\"tests\"))==cases+int(suite.get(\"skipped\")), (suite.attrib, cases)'";

// Each format's report of an interrupted one-thread run, and how to read it back.
struct InterruptedReport {
  const char* format;
  const char* golden;
  const char* parses;  // a command that reads the report on its standard input, or null
};
const InterruptedReport kInterruptedReports[] = {
    {"pretty", "formats/interrupted_pretty.txt", nullptr},
    {"terse", "formats/interrupted_terse.txt", nullptr},
    {"json", "formats/interrupted_json.txt", kJsonLinesEndWithTheSuiteEvent},
    {"junit", "formats/interrupted_junit.txt", kJunitCountsMatchElements},
};

TEST(InterruptedRun, EveryFormatIsCompleteAndNamesTheRunningCheck) {
  for (const InterruptedReport& c : kInterruptedReports) {
    SCOPED_TRACE(c.format);
    auto r = run_and_stop({"--format", c.format, "--test-threads", "1"}, {}, {"keeps_running"});
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exit_code, 143);
    EXPECT_EQ(r.err, "");
    EXPECT_GOLDEN(c.golden, mask_times(r.out));
    if (c.parses != nullptr) {
      EXPECT_EQ(pipe_to(c.parses, r.out), 0) << r.out;
    }
  }
}

TEST(InterruptedRun, InterruptFromTheTerminal) {
  auto r = run_and_stop({"--test-threads", "1"}, {}, {"keeps_running"}, SIGINT);
  EXPECT_EQ(r.exit_code, 130);
  EXPECT_NE(r.out.find("test keeps_running ... FAILED\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("note: interrupted by signal 2 (SIGINT)\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\ntest result: FAILED. 1 passed; 1 failed;"), std::string::npos) << r.out;
}

// A check's thread that never ends after its report (a thread-local destructor waits for ever)
// keeps the run waiting as a running check does, and an interrupt still ends the run: the check
// is reported as interrupted, with what it printed, in both modes.
TEST(InterruptedRun, ThreadThatNeverEndsAfterItsReport) {
  for (const char* threads : {"1", "2"}) {
    for (const char* supervise : {"0", "1"}) {
      SCOPED_TRACE(std::string(threads) + " threads, TEST_SUPERVISE=" + supervise);
      TempDir dir;
      const std::string marker = dir.file("ending");
      auto r = test_support::run(
          fixture("thread_end"),
          {.args = {"--test-threads", threads},
           .env = {{"THREAD_END_MARKER", marker}, {"TEST_SUPERVISE", supervise}},
           .timeout_seconds = 30,
           .while_running = [&](int pid) {
             const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
             while (!exists(marker) && std::chrono::steady_clock::now() < give_up) {
               std::this_thread::sleep_for(std::chrono::milliseconds(5));
             }
             kill(pid, SIGINT);
           }});
      EXPECT_EQ(r.signal, 0);
      EXPECT_EQ(r.exit_code, 130) << r.out << r.err;
      EXPECT_NE(r.out.find("test a_never_ends_its_thread ... FAILED\n"), std::string::npos)
          << r.out;
      EXPECT_NE(r.out.find("---- a_never_ends_its_thread stdout ----\nbody done\n"
                           "note: interrupted by signal 2 (SIGINT)\n"),
                std::string::npos)
          << r.out;
      EXPECT_NE(r.out.find("\ntest result: FAILED. "), std::string::npos) << r.out;
    }
  }
}

TEST(InterruptedRun, EveryRunningCheckIsNamedOnce) {
  auto r = run_and_stop({"--test-threads", "2", "--format", "json"}, {},
                        {"keeps_running", "keeps_running_too"});
  EXPECT_EQ(r.exit_code, 143);
  EXPECT_EQ(pipe_to("python3 -c 'import json,sys\n"
                    "lines=[json.loads(l) for l in sys.stdin.read().splitlines()]\n"
                    "failed=sorted(l[\"name\"] for l in lines if l.get(\"event\")==\"failed\" "
                    "and l[\"type\"]==\"test\")\n"
                    "assert failed==[\"keeps_running\",\"keeps_running_too\"], failed\n"
                    "assert all(l[\"message\"]==\"interrupted by signal 15 (SIGTERM)\" "
                    "for l in lines if l.get(\"event\")==\"failed\" and l[\"type\"]==\"test\")\n"
                    "assert lines[-1][\"event\"]==\"failed\" and lines[-1][\"failed\"]==2'",
                    r.out),
            0)
      << r.out;
}

// The document at XML_OUTPUT_FILE is replaced only by a complete one.
TEST(InterruptedRun, XmlOutputFileIsReplacedOnlyByACompleteDocument) {
  TempDir dir;
  const std::string xml = dir.file("report.xml");
  const std::string good = "<?xml version=\"1.0\"?><testsuites/>\n";
  test_support::write_file(xml, good);

  auto files_beside = [&] {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      if (entry.path() != xml) ++count;
    }
    return count;
  };

  // Killed outright: nothing can be written, and the earlier document stays as it was.
  auto killed = run_and_stop({"--test-threads", "1"}, {{"XML_OUTPUT_FILE", xml}}, {"keeps_running"},
                             SIGKILL);
  EXPECT_EQ(killed.signal, SIGKILL);
  EXPECT_EQ(test_support::read_file(xml), good);
  const std::size_t left_by_the_kill = files_beside();

  auto r = run_and_stop({"--test-threads", "1"}, {{"XML_OUTPUT_FILE", xml}}, {"keeps_running"});
  EXPECT_EQ(r.exit_code, 143);
  const std::string document = test_support::read_file(xml);
  EXPECT_EQ(pipe_to("xmllint --noout -", document), 0) << document;
  EXPECT_NE(document.find("<testcase classname=\"root\" name=\"keeps_running\" time=\"0\"><failure "
                          "message=\"interrupted by signal 15 (SIGTERM)\" type=\"assert\"/>"),
            std::string::npos)
      << document;
  // The stopped run renamed its temporary file into place.
  EXPECT_EQ(files_beside(), left_by_the_kill);
}

}  // namespace

namespace {

// Supervised, the supervisor takes the signal and asks its worker to report the running checks
// with what they printed so far: the reports are those of an in-process run. The XML report holds
// each output in one section.
TEST(InterruptedRun, SupervisedRunsReportAsInProcessOnes) {
  for (const InterruptedReport& c : kInterruptedReports) {
    SCOPED_TRACE(c.format);
    TempDir dir;
    const std::string xml = dir.file("report.xml");
    auto r = run_and_stop({"--format", c.format, "--test-threads", "1"},
                          {{"TEST_SUPERVISE", "1"}, {"XML_OUTPUT_FILE", xml}}, {"keeps_running"});
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exit_code, 143);
    EXPECT_EQ(r.err, "");
    EXPECT_GOLDEN(c.golden, mask_times(r.out));
    if (c.parses != nullptr) {
      EXPECT_EQ(pipe_to(c.parses, r.out), 0) << r.out;
    }
    const std::string document = test_support::read_file(xml);
    EXPECT_EQ(pipe_to("xmllint --noout -", document), 0) << document;
    EXPECT_NE(document.find("name=\"keeps_running\" time=\"0\"><failure message=\"interrupted "
                            "by signal 15 (SIGTERM)\" type=\"assert\"/><system-out><![CDATA["
                            "working on keeps_running\n]]>"),
              std::string::npos)
        << document;
  }
}

TEST(InterruptedRun, SupervisedInterruptFromTheTerminalMatchesInProcess) {
  for (const char* format : {"pretty", "json"}) {
    SCOPED_TRACE(format);
    auto in_process = run_and_stop({"--format", format, "--test-threads", "1"}, {},
                                   {"keeps_running"}, SIGINT);
    auto supervised = run_and_stop({"--format", format, "--test-threads", "1"},
                                   {{"TEST_SUPERVISE", "1"}}, {"keeps_running"}, SIGINT);
    EXPECT_EQ(supervised.exit_code, 130);
    EXPECT_EQ(supervised.err, in_process.err);
    EXPECT_EQ(mask_times(supervised.out), mask_times(in_process.out));
    EXPECT_NE(supervised.out.find("interrupted by signal 2 (SIGINT)"), std::string::npos)
        << supervised.out;
  }
}

TEST(InterruptedRun, SupervisedRunNamesEveryRunningCheckOnceWithItsOutput) {
  auto r = run_and_stop({"--test-threads", "2", "--format", "json"}, {{"TEST_SUPERVISE", "1"}},
                        {"keeps_running", "keeps_running_too"});
  EXPECT_EQ(r.exit_code, 143);
  EXPECT_EQ(pipe_to("python3 -c 'import json,sys\n"
                    "lines=[json.loads(l) for l in sys.stdin.read().splitlines()]\n"
                    "failed=sorted((l[\"name\"],l[\"stdout\"]) for l in lines "
                    "if l.get(\"event\")==\"failed\" and l[\"type\"]==\"test\")\n"
                    "assert failed==[(\"keeps_running\",\"working on keeps_running\\n\"),"
                    "(\"keeps_running_too\",\"working on keeps_running_too\\n\")], failed\n"
                    "assert lines[-1][\"event\"]==\"failed\" and lines[-1][\"passed\"]==1 "
                    "and lines[-1][\"failed\"]==2'",
                    r.out),
            0)
      << r.out;
}

// A worker that does not answer (here its check made it ignore the signal) is ended after a short
// wait: the running check is still reported, without what it printed.
TEST(InterruptedRun, SupervisedWorkerThatDoesNotAnswerIsEnded) {
  auto r = run_and_stop({"--test-threads", "1"},
                        {{"TEST_SUPERVISE", "1"}, {"INTERRUPT_IGNORE_SIGNALS", "1"}},
                        {"keeps_running"});
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exit_code, 143);
  EXPECT_EQ(r.err, "");
  EXPECT_NE(mask_times(r.out).find(
                "test keeps_running ... FAILED\n\nfailures:\n\n---- keeps_running stdout ----\n"
                "note: interrupted by signal 15 (SIGTERM)\n\nfailures:\n    keeps_running\n\n"
                "test result: FAILED. 1 passed; 1 failed; 0 ignored; 0 measured; 0 filtered out; "
                "finished in <TIME>s\n\n"),
            std::string::npos)
      << r.out;
}

}  // namespace
