// What a team moving from another framework writes inside its checks: each feature's fixture
// against its golden reports, pretty and JSON (and the other formats where the feature is a
// matter of reporting).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/golden.h"
#include "support/process.h"

namespace {

using test_support::fixture;
using test_support::mask_times;
using test_support::run;
using test_support::RunResult;

// The JSON and JUnit formats need -Z unstable-options, which run_one_thread allows through
// TEST_ALLOW_UNSTABLE; terse does not need it.
const std::vector<std::string> kJson = {"-Z", "unstable-options", "--format", "json"};
const std::vector<std::string> kTerse = {"--format", "terse"};
const std::vector<std::string> kJunit = {"-Z", "unstable-options", "--format", "junit"};

// One thread fixes report order for the goldens; `extra` is appended after the thread count and
// may hold unstable options, since the environment always allows them.
RunResult run_one_thread(const std::string& name, std::vector<std::string> extra = {}) {
  std::vector<std::string> args = {"--test-threads", "1"};
  args.insert(args.end(), extra.begin(), extra.end());
  return run(fixture(name), {.args = args, .env = {{"TEST_ALLOW_UNSTABLE", "1"}}});
}

// The pretty and JSON reports of a whole fixture against migration/<fixture>_{pretty,json}.txt.
void expect_golden_reports(const std::string& name, int exit_code) {
  // Both formats are run separately and must end with the same status given by the caller.
  RunResult pretty = run_one_thread(name);
  EXPECT_EQ(pretty.exit_code, exit_code);
  EXPECT_EQ(pretty.err, "");
  EXPECT_GOLDEN("migration/" + name + "_pretty.txt", mask_times(pretty.out));
  RunResult json = run_one_thread(name, kJson);
  EXPECT_EQ(json.exit_code, exit_code);
  EXPECT_GOLDEN("migration/" + name + "_json.txt", mask_times(json.out));
}

// 101 because the fixture holds at least one failing check; each fixture below passes the same
// status.
TEST(FirstContact, NulloptSignsAndTemplateCommas) {
  expect_golden_reports("first_contact", 101);
}

TEST(RunTimeSkip, Reports) {
  expect_golden_reports("run_time_skip", 101);
}

// A skipped check reads exactly as a declared ignore in every format and in the log file.
TEST(RunTimeSkip, ReadsAsADeclaredIgnoreEverywhere) {
  // The empty vector is the default pretty format.
  const std::vector<std::string> formats[] = {{}, kTerse, kJson, kJunit};
  const std::pair<std::string, std::string> pairs[] = {
      {"declared_with_reason", "skipped_with_reason"},
      {"declared_without_reason", "skipped_without_reason"}};
  test_support::TempDir dir;
  // Times are masked, then every occurrence of the check's name becomes NAME, so "test
  // skipped_with_reason ... ignored" and "test declared_with_reason ... ignored" both read "test
  // NAME ... ignored".
  auto named = [](std::string text, const std::string& name) {
    text = mask_times(text);
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at)) {
      text.replace(at, name.size(), "NAME");
    }
    return text;
  };
  for (const auto& [declared, skipped] : pairs) {
    for (const auto& format : formats) {
      // --exact runs only the named check, and each name gets its own log file in `dir`. Standard
      // output, standard error and the log are joined so one comparison covers all three. Status 0
      // because a skip is not a failure.
      auto report = [&](const std::string& name) {
        std::vector<std::string> args = format;
        args.insert(args.end(), {"--exact", name, "--logfile", dir.file(name + ".log")});
        RunResult r = run_one_thread("run_time_skip", args);
        EXPECT_EQ(r.exit_code, 0) << r.out;
        return named(r.out, name) + r.err +
               named(test_support::read_file(dir.file(name + ".log")), name);
      };
      // Compared pair by pair within each format, so a difference names both the pair and the
      // format.
      EXPECT_EQ(report(declared), report(skipped));
    }
  }
}

TEST(SetUpTearDown, Reports) {
  expect_golden_reports("set_up_tear_down", 101);
}

TEST(Context, Reports) {
  expect_golden_reports("context_lines", 101);
}

TEST(Matchers, Reports) {
  expect_golden_reports("matchers", 101);
}

TEST(Sections, Reports) {
  expect_golden_reports("sections", 101);
}

TEST(DeathTests, Reports) {
  expect_golden_reports("death_tests", 101);
}

// Death statements while other checks run on other threads.
TEST(DeathTests, UnderTwoThreads) {
  // With two threads the report order is not fixed, so lines are searched for instead of matched
  // against a golden.
  RunResult r = run(fixture("death_tests"), {.args = {"--test-threads", "2"}});
  EXPECT_EQ(r.exit_code, 101);
  EXPECT_NE(r.out.find("test aborts_with_a_message ... ok\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("test exits_with_a_status ... ok\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("test other_thread_work ... ok\n"), std::string::npos) << r.out;
  // The fixture's one failing check must still fail beside the death statements.
  EXPECT_NE(r.out.find("1 failed;"), std::string::npos) << r.out;
}

// Before-all and after-all hooks: where they run, for which runs, and what a failure prints.
struct HookCase {
  // Printed by SCOPED_TRACE so a failing case is named.
  const char* label;
  std::vector<std::string> args;
  std::map<std::string, std::string> env;
  int exit_code;
  const char* order;       // what the hooks and checks wrote, in order
  // A null pointer is not allowed here: the check below builds a std::string from it.
  const char* err_golden;  // golden of standard error, or "" for none written
};

TEST(RunHooks, RunOnceAroundTheChecks) {
  // Hooks write nothing for --list or when no check is selected. Shard index 1 of 3 selects only
  // "second". A failing before-all leaves only its own line, so neither checks nor after-all run
  // after it; a failing after-all still comes after the checks.
  const HookCase cases[] = {
      {"plain", {}, {}, 101, "before-all\nfirst\nsecond\nthird_fails\nafter-all\n", ""},
      {"json", kJson, {}, 101, "before-all\nfirst\nsecond\nthird_fails\nafter-all\n", ""},
      {"list", {"--list"}, {}, 0, "", ""},
      {"nothing selected", {"no_such_check"}, {}, 0, "", ""},
      {"supervised", {"first"}, {{"TEST_SUPERVISE", "1"}}, 0, "before-all\nfirst\nafter-all\n", ""},
      {"shard",
       {},
       {{"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", "1"}},
       0,
       "before-all\nsecond\nafter-all\n",
       ""},
      {"before-all fails",
       {},
       {{"FAIL_BEFORE_ALL", "1"}},
       101,
       "before-all\n",
       "migration/run_hooks_before_all_fails_err.txt"},
      {"after-all fails",
       {"first"},
       {{"FAIL_AFTER_ALL", "1"}},
       101,
       "before-all\nfirst\nafter-all\n",
       "migration/run_hooks_after_all_fails_err.txt"},
      {"supervised, before-all fails",
       {},
       {{"FAIL_BEFORE_ALL", "1"}, {"TEST_SUPERVISE", "1"}},
       101,
       "before-all\n",
       "migration/run_hooks_before_all_fails_err.txt"},
      {"supervised, after-all fails",
       {"first"},
       {{"FAIL_AFTER_ALL", "1"}, {"TEST_SUPERVISE", "1"}},
       101,
       "before-all\nfirst\nafter-all\n",
       "migration/run_hooks_after_all_fails_err.txt"},
  };
  for (const HookCase& c : cases) {
    SCOPED_TRACE(c.label);
    test_support::TempDir dir;
    std::map<std::string, std::string> env = c.env;
    // A fresh log per case, so "order" holds only what this run's hooks and checks wrote.
    env["HOOK_LOG"] = dir.file("order");
    env["TEST_ALLOW_UNSTABLE"] = "1";
    std::vector<std::string> args = {"--test-threads", "1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult r = run(fixture("run_hooks"), {.args = args, .env = env});
    EXPECT_EQ(r.exit_code, c.exit_code) << r.out << r.err;
    EXPECT_EQ(test_support::read_file(dir.file("order")), c.order);
    // An empty golden name means standard error must be empty.
    if (std::string(c.err_golden).empty()) {
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_GOLDEN(c.err_golden, mask_times(r.err));
    }
    // Only the plain and JSON cases compare the full report; the others check status, order and
    // standard error.
    if (std::string(c.label) == "plain")
      EXPECT_GOLDEN("migration/run_hooks_pretty.txt", mask_times(r.out));
    if (std::string(c.label) == "json")
      EXPECT_GOLDEN("migration/run_hooks_json.txt", mask_times(r.out));
  }
}

// A failing hook reads the same supervised as in one process: the same report, the same
// standard error, the same status, in every format.
TEST(RunHooks, SupervisedFailuresReadAsInOneProcess) {
  // Each failing hook is run in every format, once in one process and once supervised, and the two
  // runs are compared with each other rather than with goldens.
  for (const char* failing : {"FAIL_BEFORE_ALL", "FAIL_AFTER_ALL"}) {
    for (const auto& format : {std::vector<std::string>{}, kJson, kJunit}) {
      SCOPED_TRACE(std::string(failing) + (format.empty() ? "" : " " + format.back()));
      auto run_in = [&](bool supervised) {
        std::map<std::string, std::string> env = {{failing, "1"}, {"TEST_ALLOW_UNSTABLE", "1"}};
        if (supervised) env["TEST_SUPERVISE"] = "1";
        std::vector<std::string> args = {"--test-threads", "1"};
        args.insert(args.end(), format.begin(), format.end());
        return run(fixture("run_hooks"), {.args = args, .env = env});
      };
      RunResult plain = run_in(false);
      RunResult supervised = run_in(true);
      EXPECT_EQ(plain.exit_code, 101);
      EXPECT_EQ(supervised.exit_code, 101);
      // Times differ between the two runs, so both sides are masked before comparing.
      EXPECT_EQ(mask_times(supervised.out), mask_times(plain.out));
      EXPECT_EQ(mask_times(supervised.err), mask_times(plain.err));
    }
  }
}

}  // namespace
