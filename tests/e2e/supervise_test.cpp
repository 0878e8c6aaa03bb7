// Supervised runs: the same bytes as in-process runs when nothing crashes, and every check
// reported exactly once when checks crash, exit or hang.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/sanitized_build.h"
#include "support/golden.h"
#include "support/process.h"

namespace {

using test_support::fixture;
using test_support::mask_times;
using test_support::pipe_to;
using test_support::run;
using test_support::TempDir;

using Env = std::map<std::string, std::string>;

// Loosens a few expectations where a sanitizer's own handlers change how a crash or exit ends the
// worker.
constexpr bool kSanitized = runner::kSanitizedBuild;

// Placeholder in case arguments, environment values and expected text, replaced by each run's own
// temporary directory.
const std::string kDirMark = "{dir}";

// Replaces every occurrence of the placeholder: "{dir}/log" with a directory of /tmp/a becomes
// "/tmp/a/log".
std::string with_dir(std::string text, const std::string& dir) {
  for (std::size_t at = text.find(kDirMark); at != std::string::npos; at = text.find(kDirMark)) {
    text.replace(at, kDirMark.size(), dir);
  }
  return text;
}

// Lets outputs whose lines arrive in timing-dependent order be compared. Every line gets a
// newline, so a text without a final newline gains one, and blank lines are kept and sort first.
std::string sorted_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  std::string joined;
  for (const std::string& line : lines) joined += line + "\n";
  return joined;
}

// Everything a run produced that must agree between the in-process and supervised runs, with times
// masked in each text.
struct Observed {
  int exit_code = -1;
  int signal = 0;
  std::string out;
  std::string err;
  std::map<std::string, std::string> files;  // by name under {dir}
  int notes = 0;                              // backtrace notes taken out (parallel runs)
};

// One scenario, run once in process and once supervised.
struct IdentityCase {
  const char* label;
  const char* fixture;
  std::vector<std::string> args;
  Env env;
  std::vector<std::string> files;  // written under {dir} by the run
  bool parallel = false;           // lines in any order: compare them sorted
};

// Each call uses a fresh temporary directory, so the two runs of a case cannot see each other's
// files. The files the case names are read after the run and masked like the output.
Observed observe(const IdentityCase& c, bool supervised) {
  TempDir dir;
  std::vector<std::string> args;
  for (const std::string& arg : c.args) args.push_back(with_dir(arg, dir.path()));
  // Both runs get the same base environment, and the case's entries are laid over it, so
  // TEST_SUPERVISE is the only difference between them.
  Env env = {{"TEST_ALLOW_UNSTABLE", "1"}, {"TEST_TIME_UNIT", "100,200"}};
  for (const auto& [name, value] : c.env) env[name] = with_dir(value, dir.path());
  if (supervised) env["TEST_SUPERVISE"] = "1";
  auto r = run(fixture(c.fixture), {.args = args, .env = env});
  // files and notes start empty and zero, and are filled below.
  Observed seen{r.exit_code, r.signal, mask_times(r.out), mask_times(r.err), {}};
  for (const std::string& name : c.files) {
    seen.files[name] = mask_times(test_support::read_file(dir.file(name)));
  }
  if (c.parallel) {
    // Which check's report carries the run's one backtrace note depends on timing.
    const std::string note =
        "note: run with `TEST_BACKTRACE=1` environment variable to display a backtrace";
    // The note appears as a raw line in pretty output and with an escaped newline inside JSON
    // strings. Both forms are removed and counted, so the runs are compared on how many notes
    // there were, not on which check's report carried them.
    for (const std::string& form : {note + "\n", note + "\\n"}) {
      for (std::size_t at = seen.out.find(form); at != std::string::npos;
           at = seen.out.find(form)) {
        seen.out.erase(at, form.size());
        ++seen.notes;
      }
    }
    // Sorting happens only after the notes are gone, so the lines that carried them line up
    // between the two runs.
    seen.out = sorted_lines(seen.out);
    seen.err = sorted_lines(seen.err);
  }
  return seen;
}

TEST(Supervise, ReportsEqualInProcessOnesWhenNothingCrashes) {
  const std::vector<std::string> one = {"--test-threads", "1"};
  // Prefixes the unstable options, --ensure-time and one thread to a case's own arguments.
  auto args = [&](std::vector<std::string> extra) {
    std::vector<std::string> all = {"-Z", "unstable-options", "--ensure-time", "--test-threads",
                                    "1"};
    all.insert(all.end(), extra.begin(), extra.end());
    return all;
  };
  // Covers every report format, output capture, filters, log and JUnit files, sharding, fail-fast,
  // exceptions and benchmarks, and two parallel cases whose lines are compared sorted.
  const std::vector<IdentityCase> cases = {
      {"pretty", "outcomes", args({}), {}, {}},
      {"terse", "outcomes", args({"--format", "terse"}), {}, {}},
      {"json", "outcomes", args({"--format", "json"}), {}, {}},
      {"junit", "outcomes", args({"--format", "junit"}), {}, {}},
      {"show output", "outcomes", {"--show-output", "--test-threads", "1"}, {}, {}},
      {"shuffled", "outcomes", args({"--shuffle-seed", "7"}), {}, {}},
      {"filters", "outcomes", {"--test-threads", "1", "pass", "fails", "--skip", "printing"}, {}, {}},
      {"exact", "outcomes", {"--test-threads", "1", "--exact", "passes"}, {}, {}},
      {"include ignored", "outcomes", {"--test-threads", "1", "--include-ignored"}, {}, {}},
      {"log file", "outcomes", {"--test-threads", "1", "--logfile", "{dir}/log"}, {}, {"log"}},
      {"no capture", "minimal", {"--nocapture", "--test-threads", "1"}, {}, {}},
      {"no capture json", "minimal",
       {"-Z", "unstable-options", "--nocapture", "--test-threads", "1", "--format", "json"},
       {}, {}},
      {"raw writes to descriptor 1", "fail_fast", {"--test-threads", "1", "--skip", "sleeper"},
       {}, {}},
      {"fail-fast", "fail_fast",
       {"-Z", "unstable-options", "--fail-fast", "--test-threads", "1", "--skip", "sleeper"},
       {}, {}},
      {"fail-fast leaving a check running", "fail_fast",
       {"-Z", "unstable-options", "--fail-fast", "--test-threads", "2", "--skip", "ab_passes"},
       {}, {}},
      {"shard with JUnit file", "outcomes", one,
       {{"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", "1"},
        {"TEST_SHARD_STATUS_FILE", "{dir}/status"}, {"XML_OUTPUT_FILE", "{dir}/r.xml"}},
       {"status", "r.xml"}},
      {"exceptions", "exceptions", one, {}, {}},
      {"capture", "capture", {"--test-threads", "1", "prints_from_threads"}, {}, {}},
      {"benchmarks as checks", "bench", one, {}, {}},
      {"first panic note", "crashes", {"--test-threads", "1", "passes", "fails"}, {}, {}},
      {"parallel json", "outcomes",
       {"-Z", "unstable-options", "--format", "json", "--test-threads", "2"}, {}, {}, true},
      {"parallel pretty", "outcomes", {"--test-threads", "2"}, {}, {}, true},
  };
  // Each case runs twice. The supervised run must match the in-process one byte for byte and must
  // never itself die by a signal.
  for (const IdentityCase& c : cases) {
    SCOPED_TRACE(c.label);
    const Observed in_process = observe(c, false);
    const Observed supervised = observe(c, true);
    EXPECT_EQ(supervised.exit_code, in_process.exit_code);
    EXPECT_EQ(supervised.signal, 0);
    EXPECT_EQ(supervised.out, in_process.out);
    EXPECT_EQ(supervised.err, in_process.err);
    EXPECT_EQ(supervised.files, in_process.files);
    EXPECT_EQ(supervised.notes, in_process.notes);
  }
}

// The value "0" runs in process, so the abort ends the whole runner with signal 6. "1" and the
// empty value both supervise, so the runner survives, reports b_aborts as FAILED and exits 101.
TEST(Supervise, ZeroMeansInProcess) {
  // Only a supervised run survives the abort.
  for (const char* value : {"0", "1", ""}) {
    SCOPED_TRACE(value);
    auto r = run(fixture("crashes"), {.args = {"--exact", "b_aborts"},
                                      .env = {{"TEST_SUPERVISE", value}}});
    if (std::string(value) == "0") {
      EXPECT_EQ(r.signal, 6);
    } else {
      EXPECT_EQ(r.exit_code, 101);
      EXPECT_NE(r.out.find("test b_aborts ... FAILED\n"), std::string::npos) << r.out;
    }
  }
}

TEST(Supervise, KillAfterMustBeAPositiveInteger) {
  // Each value, including zero, a negative, a fraction, text and the empty string, is rejected
  // before anything is printed, with a message that quotes it.
  for (const char* value : {"0", "-1", "1.5", "x", ""}) {
    SCOPED_TRACE(value);
    auto r = run(fixture("minimal"),
                 {.env = {{"TEST_SUPERVISE", "1"}, {"TEST_KILL_AFTER", value}}});
    EXPECT_EQ(r.exit_code, 101);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("TEST_KILL_AFTER is `" + std::string(value) +
                         "`, should be a positive integer."),
              std::string::npos)
        << r.err;
  }
}

// Fourteen checks: the six whose names contain "passes" pass and the other eight fail, which gives
// the "6 passed; 8 failed" summaries below.
const std::vector<std::string> kCrashChecks = {
    "a_fails",        "a_passes", "b_aborts",  "c_passes",
    "d_dereferences_null", "e_passes", "f_exits_with_status_3", "g_passes",
    "h_hangs",        "i_passes", "j_overflows_the_stack", "k_fails", "l_passes",
    "m_forks_then_aborts"};

// Supervised, with a one-second limit, so h_hangs is killed and reported as "killed after 1 s".
test_support::RunResult run_crashes(const std::string& threads, const std::string& format) {
  return run(fixture("crashes"),
             {.args = {"-Z", "unstable-options", "--test-threads", threads, "--format", format},
              .env = {{"TEST_ALLOW_UNSTABLE", "1"},
                      {"TEST_SUPERVISE", "1"},
                      {"TEST_KILL_AFTER", "1"}}});
}

// Each search resumes one character after the last match, so overlapping matches count: "aa"
// occurs twice in "aaa".
std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

TEST(Supervise, CrashingExitingAndHangingChecksAreEachReportedOnce) {
  // Run with one worker thread and with two, so that crashes happen both alone and next to another
  // running check.
  for (const char* threads : {"1", "2"}) {
    SCOPED_TRACE(std::string("threads ") + threads);
    auto r = run_crashes(threads, "pretty");
    EXPECT_EQ(r.exit_code, 101);
    // Where a crash happened is looked up after the crash is told: a worker ended for its time
    // meanwhile (under load) tells it without (the crash sites test has that).
    const std::string out = std::regex_replace(
        mask_times(r.out), std::regex("\n  (at|in|address) [^\n]*"), "");
    for (const std::string& name : kCrashChecks) {
      // Failing is read from the name: "a_fails" and "m_forks_then_aborts" lack "passes", so each
      // must have exactly one stdout section, while passing checks have none.
      const bool fails = name.find("passes") == std::string::npos;
      EXPECT_EQ(occurrences(out, "test " + name + " ... "), 1u) << name << "\n" << out;
      EXPECT_EQ(occurrences(out, "---- " + name + " stdout ----"), fails ? 1u : 0u) << name;
    }
    // A crashing check names itself from the worker, with what it printed before.
    EXPECT_NE(out.find("---- b_aborts stdout ----\nbefore abort\n\n"
                       "fatal error: test 'b_aborts' crashed: SIGABRT (aborted)\n"
                       "note: process crashed: signal 6 (SIGABRT)\n"),
              std::string::npos)
        << out;
    // Under a sanitizer, either an exit note or the bare signal note is accepted in place of this
    // full report.
    const std::string crashed = "---- d_dereferences_null stdout ----\n"
                                "before the null dereference\n\n"
                                "fatal error: test 'd_dereferences_null' crashed: SIGSEGV "
                                "(invalid memory reference)\n"
                                "note: process crashed: signal 11 (SIGSEGV)\n";
    // Under a sanitizer its own handler may report a null dereference and exit instead.
    EXPECT_TRUE(out.find(crashed) != std::string::npos ||
                (kSanitized && (out.find("note: process exited ") != std::string::npos ||
                                out.find("note: process crashed: signal 11 (SIGSEGV)\n") !=
                                    std::string::npos)))
        << out;
    const std::string exited_3 = "---- f_exits_with_status_3 stdout ----\n"
                                 "note: process exited with status 3\n";
    // ThreadSanitizer's own _exit can stall the worker until it is killed.
    const std::string killed_3 =
        "---- f_exits_with_status_3 stdout ----\nnote: killed after 1 s\n";
    // Without a sanitizer only the exit-status note is accepted, and the kill note only with one.
    EXPECT_TRUE(out.find(exited_3) != std::string::npos ||
                (kSanitized && out.find(killed_3) != std::string::npos))
        << out;
    EXPECT_NE(out.find("---- h_hangs stdout ----\nnote: killed after 1 s\n"), std::string::npos)
        << out;
    // The overflow is reported to the supervisor, not on standard error, once, naming the check.
    EXPECT_NE(out.find("---- j_overflows_the_stack stdout ----\n"
                       "fatal error: test 'j_overflows_the_stack' ran out of stack space\n"
                       "note: process crashed: signal 6 (SIGABRT)\n"),
              std::string::npos)
        << out;
    // Nothing about the stack may reach the runner's standard error.
    EXPECT_EQ(r.err.find("stack"), std::string::npos) << r.err;
    // One note for the whole run, though the failures happen in different workers.
    EXPECT_EQ(occurrences(out, "note: run with `TEST_BACKTRACE=1`"), 1u) << out;
    // No checks are filtered, so all 14 are counted in the summary.
    EXPECT_NE(out.find("\ntest result: FAILED. 6 passed; 8 failed; 0 ignored; 0 measured; 0 "
                       "filtered out; finished in <TIME>s\n\n"),
              std::string::npos)
        << out;
  }
}

TEST(Supervise, CrashReportsInJsonAndJunitAreComplete) {
  for (const char* threads : {"1", "2"}) {
    SCOPED_TRACE(std::string("threads ") + threads);
    auto json = run_crashes(threads, "json");
    EXPECT_EQ(json.exit_code, 101);
    // Every line parses; each check has one started and one finished event.
    EXPECT_EQ(pipe_to("python3 -c 'import json,sys,collections\n"
                      "events=[json.loads(l) for l in sys.stdin.read().splitlines()]\n"
                      "tests=[e for e in events if e[\"type\"]==\"test\"]\n"
                      "c=collections.Counter((e[\"name\"],e[\"event\"]==\"started\") for e in tests)\n"
                      "assert len(c)==28 and set(c.values())=={1}, c\n"
                      "assert events[-1]==dict(events[-1],event=\"failed\",passed=6,failed=8), "
                      "events[-1]\n"
                      "msgs={e[\"name\"]:e.get(\"message\") for e in tests if e[\"event\"]==\"failed\"}\n"
                      "assert msgs[\"h_hangs\"]==\"killed after 1 s\", msgs\n"
                      "assert msgs[\"b_aborts\"]==\"process crashed: signal 6 (SIGABRT)\"'",
                      json.out),
              0)
        << json.out;

    auto junit = run_crashes(threads, "junit");
    EXPECT_EQ(junit.exit_code, 101);
    EXPECT_EQ(pipe_to("xmllint --noout -", junit.out), 0) << junit.out;
    // The JUnit suite must hold 14 testcases with distinct names, and exactly 8 of them may carry
    // a failure element.
    EXPECT_EQ(pipe_to("python3 -c 'import sys,xml.etree.ElementTree as T\n"
                      "s=T.fromstring(sys.stdin.read()).find(\"testsuite\")\n"
                      "cases=s.findall(\"testcase\")\n"
                      "assert len(cases)==14 and len({c.get(\"name\") for c in cases})==14\n"
                      "assert s.get(\"tests\")==\"14\" and s.get(\"failures\")==\"8\", s.attrib\n"
                      "bad=[c.get(\"name\") for c in cases if c.find(\"failure\") is not None]\n"
                      "assert len(bad)==8, bad'",
                      junit.out),
              0)
        << junit.out;
  }
}

}  // namespace
