// Suites organised with namespaces, fixtures, tables and types: the names every tool sees, and
// each generated case as a check of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "support/golden.h"
#include "support/process.h"

namespace {

using test_support::fixture;
using test_support::mask_times;
using test_support::pipe_to;
using test_support::run;
using Env = std::map<std::string, std::string>;

// Extra environment given to every run here that also passes "-Z unstable-options" (the JSON and
// JUnit formats and the shuffle seed).
const Env kAllow = {{"TEST_ALLOW_UNSTABLE", "1"}};

// The names of the checks a pretty report says it ran, in report order.
std::vector<std::string> ran(const std::string& report) {
  // Only pretty-report result lines match, and only the outcomes ok and FAILED, so the name is
  // group 1: "test parser::accepts_digits ... ok" yields "parser::accepts_digits". Static, so the
  // pattern is built once for all calls.
  static const std::regex line(R"(^test (.*) \.\.\. (ok|FAILED)$)");
  std::vector<std::string> names;
  std::istringstream in(report);
  // A last line without a trailing newline is still read and matched.
  for (std::string l; std::getline(in, l);) {
    std::smatch m;
    if (std::regex_match(l, m, line)) names.push_back(m[1]);
  }
  return names;
}

// The whole listing is compared byte for byte, in sorted order, down to the blank line and the
// totals line counting 7 checks.
TEST(Namespaces, ListingNamesEachCheckWithItsNamespacePath) {
  auto r = run(fixture("namespaces"), {.args = {"--list"}});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out,
            "at_global_scope: test\n"
            "file_local: test\n"
            "io::text::accepts_digits: test\n"
            "parser::accepts_digits: test\n"
            "parser::numbers::accepts_digits: test\n"
            "parser::numbers::rejects_empty: test\n"
            "parser::private_to_this_file: test\n"
            "\n7 tests, 0 benchmarks\n");
}

// Shows where plain filters match any part of a name and where --exact needs the whole name, for
// both filters and --skip.
TEST(Namespaces, FiltersAndSkipsMatchTheWholeName) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> expected;
  };
  // Each row pairs extra arguments with the names expected to run, in report order.
  // "accepts_digits" under --exact matches nothing, though three names end with it. Without
  // --exact, "numbers::" picks the two parser::numbers checks, and "--skip parser::" drops every
  // name containing it, leaving 3. With --exact, --skip removes only the one exact name, so 6 of 7
  // run.
  const Case cases[] = {
      {{"--exact", "accepts_digits"}, {}},
      {{"--exact", "parser::accepts_digits"}, {"parser::accepts_digits"}},
      {{"--exact", "file_local", "parser::private_to_this_file"},
       {"file_local", "parser::private_to_this_file"}},
      {{"accepts_digits"},
       {"io::text::accepts_digits", "parser::accepts_digits", "parser::numbers::accepts_digits"}},
      {{"numbers::"}, {"parser::numbers::accepts_digits", "parser::numbers::rejects_empty"}},
      {{"--skip", "parser::"}, {"at_global_scope", "file_local", "io::text::accepts_digits"}},
      {{"--exact", "--skip", "parser::numbers::accepts_digits"},
       {"at_global_scope", "file_local", "io::text::accepts_digits", "parser::accepts_digits",
        "parser::numbers::rejects_empty", "parser::private_to_this_file"}},
  };
  for (const Case& c : cases) {
    // One thread keeps the report in listing order, so the vector from ran() can be compared with
    // an ordered expectation.
    std::vector<std::string> args = {"--test-threads", "1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = run(fixture("namespaces"), {.args = args});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(ran(r.out), c.expected) << testing::PrintToString(c.args);
    // The filtered count is the fixture's 7 checks less those run: the first row runs none and
    // expects "7 filtered out", and the second row expects "6 filtered out".
    EXPECT_NE(r.out.find(std::to_string(7 - c.expected.size()) + " filtered out"),
              std::string::npos)
        << r.out;
  }
}

// Both outputs are compared with golden files after times are masked. The JUnit text must also
// parse as XML, which xmllint reports by exiting 0 after reading it from standard input.
TEST(Namespaces, JsonListingAndJunitClassNames) {
  auto listed = run(fixture("namespaces"),
                    {.args = {"-Z", "unstable-options", "--list", "--format", "json"}, .env = kAllow});
  EXPECT_EQ(listed.exit_code, 0) << listed.err;
  EXPECT_GOLDEN("suites/namespaces_list_json.txt", mask_times(listed.out));

  auto junit = run(fixture("namespaces"),
                   {.args = {"-Z", "unstable-options", "--format", "junit", "--test-threads", "1"},
                    .env = kAllow});
  EXPECT_EQ(junit.exit_code, 0) << junit.err;
  EXPECT_GOLDEN("suites/namespaces_junit.txt", mask_times(junit.out));
  EXPECT_EQ(pipe_to("xmllint --noout -", junit.out), 0);
}

// The duplicate must be reported before any other work: every invocation exits 101, writes nothing
// to standard output and gives the same error text.
TEST(DuplicateNames, StopTheProgramBeforeAnythingRunsOrIsListed) {
  // The two files register in link order, first.cpp then second.cpp.
  const std::string expected =
      "error: two checks are named \"parser::accepts_digits\": "
      "<SRC>/tests/fixtures/duplicate_names/first.cpp:7 and "
      "<SRC>/tests/fixtures/duplicate_names/second.cpp:6\n";
  // Covers a bare run, a listing, an exact filter naming a check that is not duplicated, and a
  // skip that would drop both duplicates: none of these avoid the error.
  const std::vector<std::vector<std::string>> invocations = {
      {}, {"--list"}, {"--exact", "only_in_first"}, {"--skip", "parser"}, {"--test-threads", "1"}};
  for (const auto& args : invocations) {
    auto r = run(fixture("duplicate_names"), {.args = args});
    EXPECT_EQ(r.exit_code, 101) << testing::PrintToString(args);
    EXPECT_EQ(r.out, "") << testing::PrintToString(args);
    EXPECT_EQ(mask_times(r.err), expected) << testing::PrintToString(args);
  }
}

// Exit 101 comes from a failing check in the fixture, and standard error stays empty. The golden
// file holds the order in which fixtures are made, bodies run and fixtures are destroyed.
TEST(Fixtures, MadeBeforeAndDestroyedAfterTheBodyWhateverPanics) {
  auto r = run(fixture("fixture_classes"), {.args = {"--test-threads", "1"}});
  EXPECT_EQ(r.exit_code, 101);
  EXPECT_EQ(r.err, "");
  EXPECT_GOLDEN("suites/fixture_classes.txt", mask_times(r.out));
}

// The substring "is_even::" picks the five table cases. Since 4 pass, 1 fails and 10 are filtered
// out, the fixture holds 15 checks in all.
TEST(Tables, FiveCasesOneFailing) {
  auto r = run(fixture("generated"), {.args = {"--test-threads", "1", "is_even::"}});
  EXPECT_EQ(r.exit_code, 101);
  EXPECT_EQ(ran(r.out), (std::vector<std::string>{"is_even::0", "is_even::2", "is_even::4",
                                                  "is_even::7", "is_even::8"}));
  EXPECT_NE(r.out.find("test is_even::7 ... FAILED\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("test result: FAILED. 4 passed; 1 failed; 0 ignored; 0 measured; "
                       "10 filtered out;"),
            std::string::npos)
      << r.out;
  // Each case got its own value: only the failing one's output is shown.
  EXPECT_NE(r.out.find("---- is_even::7 stdout ----\nchecking 7\n"), std::string::npos) << r.out;
}

TEST(Tables, EachCaseIsSelectedByItsName) {
  // Only "7" is odd, so only that case fails and makes the run exit 101.
  for (std::string value : {"0", "2", "4", "7", "8"}) {
    auto r = run(fixture("generated"), {.args = {"--exact", "is_even::" + value}});
    EXPECT_EQ(r.exit_code, value == "7" ? 101 : 0) << value;
    EXPECT_EQ(ran(r.out), std::vector<std::string>{"is_even::" + value});
    // 15 checks less the one selected leaves 14.
    EXPECT_NE(r.out.find("; 14 filtered out;"), std::string::npos) << r.out;
  }
}

// Sorting the shuffled names and comparing them with the five cases shows that none were lost or
// repeated. Comparing the unsorted order with the sorted one shows that seed 3 really changed the
// order.
TEST(Tables, CasesAreShuffledAndShardedOneByOne) {
  auto shuffled = run(fixture("generated"), {.args = {"-Z", "unstable-options", "--shuffle-seed",
                                                      "3", "--test-threads", "1", "is_even::"},
                                             .env = kAllow});
  std::vector<std::string> order = ran(shuffled.out);
  std::vector<std::string> sorted = order;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::string>{"is_even::0", "is_even::2", "is_even::4",
                                              "is_even::7", "is_even::8"}));
  EXPECT_NE(order, sorted) << "seed 3 leaves the cases in order";

  std::vector<std::string> all;
  // Five shards over five cases: each shard must run exactly one. Together the shards must cover
  // the cases once each, which the comparison of the sorted union with the earlier sorted list
  // checks.
  for (int shard = 0; shard < 5; ++shard) {
    auto r = run(fixture("generated"), {.args = {"--test-threads", "1", "is_even::"},
                                        .env = {{"TEST_TOTAL_SHARDS", "5"},
                                                {"TEST_SHARD_INDEX", std::to_string(shard)}}});
    std::vector<std::string> names = ran(r.out);
    EXPECT_EQ(names.size(), 1u) << r.out;
    all.insert(all.end(), names.begin(), names.end());
  }
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all, sorted);
}

// The listing holds no times, so it is compared unmasked. The full run exits 101 because
// is_even::7 fails.
TEST(Generated, TablesAndTypesInEveryListingAndReport) {
  auto listed = run(fixture("generated"), {.args = {"--list"}});
  EXPECT_EQ(listed.exit_code, 0) << listed.err;
  EXPECT_GOLDEN("suites/generated_list.txt", listed.out);

  auto pretty = run(fixture("generated"), {.args = {"--test-threads", "1"}});
  EXPECT_EQ(pretty.exit_code, 101);
  EXPECT_GOLDEN("suites/generated.txt", mask_times(pretty.out));

  auto junit = run(fixture("generated"),
                   {.args = {"-Z", "unstable-options", "--format", "junit", "--test-threads", "1"},
                    .env = kAllow});
  EXPECT_GOLDEN("suites/generated_junit.txt", mask_times(junit.out));
  EXPECT_EQ(pipe_to("xmllint --noout -", junit.out), 0);
}

// The type name is part of the check's name as written, angle brackets included, and --exact
// selects it.
TEST(Typed, OneCheckPerTypeSelectedByTheTypeAsWritten) {
  auto r = run(fixture("generated"), {.args = {"--exact", "starts_empty::vector<int>"}});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(ran(r.out), std::vector<std::string>{"starts_empty::vector<int>"});
}

}  // namespace
