// Sharding and the JUnit copy requested through the environment by a distributing test driver.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>

#include "support/golden.h"
#include "support/process.h"

namespace {

using test_support::fixture;
using test_support::mask_times;
using test_support::read_file;
using test_support::pipe_to;
using test_support::run;
using test_support::TempDir;
using Env = std::map<std::string, std::string>;

// Result lines of the minimal fixture, in registry order.
const std::vector<std::pair<std::string, std::string>> kMinimal = {
    {"adds_numbers", "test adds_numbers ... ok\n"},
    {"detects_overflow", "test detects_overflow - should panic ... ok\n"},
    {"not_ready", "test not_ready ... ignored, waiting for the new table\n"},
    {"prints_a_line", "test prints_a_line ... ok\n"},
};

// seen is a multiset, so a check run by two shards shows up twice and fails the final comparison,
// just as a check no shard ran would be missing from it.
TEST(Sharding, EveryCheckRunsInExactlyOneShard) {
  // A total of 5 exceeds the fixture's four checks, so shard 4 selects none and must still exit 0,
  // print "running 0 tests" and create its status file.
  for (std::size_t total : {1u, 2u, 3u, 5u}) {
    std::multiset<std::string> seen;
    for (std::size_t index = 0; index < total; ++index) {
      TempDir dir;
      const std::string status = dir.file("status");
      auto r = run(fixture("minimal"), {.args = {"--test-threads", "1"},
                                        .env = {{"TEST_TOTAL_SHARDS", std::to_string(total)},
                                                {"TEST_SHARD_INDEX", std::to_string(index)},
                                                {"TEST_SHARD_STATUS_FILE", status}}});
      EXPECT_EQ(r.exit_code, 0) << r.err;
      EXPECT_EQ(r.err, "");
      EXPECT_TRUE(std::filesystem::exists(status)) << "status file not created";
      // Round robin over the selection: cases index, index + total, ...
      std::string lines;
      std::size_t count = 0, passed = 0, ignored = 0;
      // Worked example: with total 3 and index 1, i takes 1 and then 4, which ends the loop, so
      // only detects_overflow runs; the expected text then says "running 1 test", 1 passed, 0
      // ignored and 3 filtered out.
      for (std::size_t i = index; i < kMinimal.size(); i += total) {
        lines += kMinimal[i].second;
        seen.insert(kMinimal[i].first);
        ++count;
        (kMinimal[i].first == "not_ready" ? ignored : passed) += 1;
      }
      EXPECT_EQ(mask_times(r.out),
                "\nrunning " + std::to_string(count) + (count == 1 ? " test\n" : " tests\n") +
                    lines + "\ntest result: ok. " + std::to_string(passed) + " passed; 0 failed; " +
                    std::to_string(ignored) + " ignored; 0 measured; " +
                    std::to_string(kMinimal.size() - count) +
                    " filtered out; finished in <TIME>s\n\n")
          << index << " of " << total;
    }
    EXPECT_EQ(seen, (std::multiset<std::string>{"adds_numbers", "detects_overflow", "not_ready",
                                                "prints_a_line"}))
        << total << " shards";
  }
}

// The file starts with content "kept" and a modification time far in the past; after the run its
// content must be unchanged and its time must be within an hour of now, so the runner updates only
// the timestamp of an existing status file and never truncates it.
TEST(Sharding, StatusFileIsTouchedWhenItExists) {
  TempDir dir;
  const std::string status = dir.file("status");
  test_support::write_file(status, "kept");
  ASSERT_EQ(std::system(("touch -d '2001-01-01' " + status).c_str()), 0);
  auto r = run(fixture("minimal"), {.env = {{"TEST_TOTAL_SHARDS", "2"},
                                            {"TEST_SHARD_INDEX", "1"},
                                            {"TEST_SHARD_STATUS_FILE", status}}});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(read_file(status), "kept");
  auto age =
      std::filesystem::file_time_type::clock::now() - std::filesystem::last_write_time(status);
  EXPECT_LT(age, std::chrono::hours(1));
}

// Each case also names a status file and asserts afterwards that it does not exist, so the
// settings must be checked before the status file is created. Zero shards is rejected as not
// positive, and an index equal to the total is out of range, because valid indices run from 0 to
// total minus 1.
TEST(Sharding, InvalidValuesEndWith101BeforeAnyReport) {
  struct Case {
    Env env;
    std::string message;
  };
  const Case cases[] = {
      {{{"TEST_TOTAL_SHARDS", "x"}, {"TEST_SHARD_INDEX", "0"}},
       "TEST_TOTAL_SHARDS must be a positive number (was x)"},
      {{{"TEST_TOTAL_SHARDS", "0"}, {"TEST_SHARD_INDEX", "0"}},
       "TEST_TOTAL_SHARDS must be a positive number (was 0)"},
      {{{"TEST_TOTAL_SHARDS", "2"}, {"TEST_SHARD_INDEX", "two"}},
       "TEST_SHARD_INDEX must be a number (was two)"},
      {{{"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", "3"}},
       "TEST_SHARD_INDEX must be below TEST_TOTAL_SHARDS (was 3 of 3)"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    Env env = c.env;
    env["TEST_SHARD_STATUS_FILE"] = dir.file("status");
    auto r = run(fixture("minimal"), {.env = env});
    EXPECT_EQ(r.exit_code, 101) << c.message;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "error: " + c.message + "\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("status"))) << c.message;
  }
}

// The XML_OUTPUT_FILE document is checked as well-formed XML, then compared after masking times
// against the one from the first case, so the pretty, terse, json and junit console formats must
// all yield the same document. The first_document.empty() test only picks out the first case
// because a masked document is never empty.
TEST(XmlOutputFile, JunitDocumentWhateverTheConsoleFormat) {
  struct Case {
    std::vector<std::string> args;
    std::string console_start;  // how the console report begins
  };
  const Case cases[] = {
      {{}, "\nrunning 9 tests\ntest expects_any_panic - should panic ... FAILED\n"},
      {{"--format", "terse"}, "\nrunning 9 tests\nexpects_any_panic --- FAILED\n"},
      {{"--format", "json"},
       "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 9 }\n"},
      {{"--format", "junit"}, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><testsuites>"},
  };
  std::string first_document;
  for (const Case& c : cases) {
    TempDir dir;
    const std::string xml = dir.file("report.xml");
    std::vector<std::string> args = {"-Z", "unstable-options", "--test-threads", "1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = run(fixture("outcomes"),
                 {.args = args, .env = {{"TEST_ALLOW_UNSTABLE", "1"}, {"XML_OUTPUT_FILE", xml}}});
    EXPECT_EQ(r.exit_code, 101);
    EXPECT_EQ(r.out.substr(0, c.console_start.size()), c.console_start) << r.out;
    const std::string raw = read_file(xml);
    EXPECT_EQ(pipe_to("xmllint --noout -", raw), 0) << raw;
    const std::string document = mask_times(raw);
    EXPECT_NE(document.find("failures=\"4\" tests=\"9\" skipped=\"2\""), std::string::npos)
        << document;
    // The same document whatever the console shows.
    if (first_document.empty()) first_document = document;
    EXPECT_EQ(document, first_document);
  }
}

// A setting that stops the run before any check leaves an earlier report as it was, and no
// temporary file beside it.
TEST(XmlOutputFile, ASettingThatStopsTheRunLeavesTheEarlierReport) {
  // Both settings fail their check with "should be a positive integer": a thread count of zero,
  // and a kill limit that is not a number. The runner must reject them before it opens or replaces
  // XML_OUTPUT_FILE.
  const std::vector<Env> settings = {
      {{"TEST_THREADS", "0"}},
      {{"TEST_SUPERVISE", "1"}, {"TEST_KILL_AFTER", "soon"}},
  };
  // env is a copy, so adding XML_OUTPUT_FILE in one pass leaves the settings list unchanged for
  // the next.
  for (Env env : settings) {
    TempDir dir;
    const std::string xml = dir.file("report.xml");
    { std::FILE* earlier = std::fopen(xml.c_str(), "w"); ASSERT_NE(earlier, nullptr);
      std::fputs("<earlier/>", earlier); std::fclose(earlier); }
    env["XML_OUTPUT_FILE"] = xml;
    auto r = run(fixture("minimal"), {.env = env});
    EXPECT_EQ(r.exit_code, 101) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("should be a positive integer"), std::string::npos) << r.err;
    EXPECT_EQ(read_file(xml), "<earlier/>");
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      left.push_back(entry.path().filename().string());
    }
    // Only one entry is expected, so the order in which the directory iterator returns entries
    // cannot affect this comparison.
    EXPECT_EQ(left, std::vector<std::string>{"report.xml"});
  }
}

// A file the caller asked for that cannot be created stops the run before any check, in one
// line that names the setting, the path and the system's reason.
TEST(SettingFiles, UncreatablePathIsAnErrorBeforeAnyCheck) {
  TempDir dir;
  // Two missing parent folders make creation fail with "No such file or directory" (os error 2)
  // for each setting that names this path.
  const std::string missing = dir.file("no/dir/file");
  struct Case {
    const char* setting;
    std::map<std::string, std::string> env;
  };
  const Case cases[] = {
      {"XML_OUTPUT_FILE", {{"XML_OUTPUT_FILE", missing}}},
      {"TEST_SHARD_STATUS_FILE",
       {{"TEST_TOTAL_SHARDS", "1"},
        {"TEST_SHARD_INDEX", "0"},
        {"TEST_SHARD_STATUS_FILE", missing}}},
  };
  for (const Case& c : cases) {
    auto r = run(fixture("minimal"), {.env = c.env});
    EXPECT_EQ(r.exit_code, 101) << c.setting;
    EXPECT_EQ(r.out, "") << c.setting;
    EXPECT_EQ(r.err, std::string("error: cannot create ") + c.setting + " \"" + missing +
                         "\": No such file or directory (os error 2)\n");
  }
  // A directory where the file should be: the system's reason changes with it.
  auto r = run(fixture("minimal"), {.env = {{"XML_OUTPUT_FILE", dir.path()}}});
  EXPECT_EQ(r.exit_code, 101);
  EXPECT_EQ(r.err, "error: cannot create XML_OUTPUT_FILE \"" + dir.path() +
                       "\": Is a directory (os error 21)\n");
}

}  // namespace
