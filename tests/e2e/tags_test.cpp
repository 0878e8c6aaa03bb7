// Tags: TEST_TAGS chooses checks before the filters do, a malformed value stops before any
// check, and runner_discover_tests hands the tags to CTest as labels.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/golden.h"
#include "support/process.h"

namespace {

using test_support::fixture;
using test_support::mask_times;
using test_support::run;
using test_support::TempDir;
using Env = std::map<std::string, std::string>;

// A passing pretty report of `names`, in that order.
std::string passing_run(const std::vector<std::string>& names, std::size_t filtered_out) {
  const std::size_t n = names.size();
  std::string out = "\nrunning " + std::to_string(n) + (n == 1 ? " test\n" : " tests\n");
  for (const std::string& name : names) out += "test " + name + " ... ok\n";
  out += "\ntest result: ok. " + std::to_string(n) + " passed; 0 failed; 0 ignored; 0 measured; " +
         std::to_string(filtered_out) + " filtered out; finished in <TIME>s\n\n";
  return out;
}

TEST(Tags, EveryTermFormSelects) {
  struct Case {
    const char* tags;
    std::vector<std::string> args;
    std::vector<std::string> runs;
  };
  const Case cases[] = {
      {"slow", {}, {"slow_db", "slow_net", "slow_only"}},
      {"!slow", {}, {"Connection::reads", "fast_math", "plain"}},
      {"slow,db", {}, {"slow_db"}},
      {"db,!slow", {}, {"Connection::reads"}},
      {" slow , !db ", {}, {"slow_net", "slow_only"}},
      {"net,fast", {}, {}},
      {"nobody_has_it", {}, {}},
      {"!nobody_has_it",
       {},
       {"Connection::reads", "fast_math", "plain", "slow_db", "slow_net", "slow_only"}},
      // Tags first, then the filter among what they let through.
      {"slow", {"only"}, {"slow_only"}},
      {"!slow", {"slow"}, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--test-threads", "1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = run(fixture("tags"), {.args = args, .env = {{"TEST_TAGS", c.tags}}});
    EXPECT_EQ(r.exit_code, 0) << c.tags << "\n" << r.err;
    EXPECT_EQ(mask_times(r.out), passing_run(c.runs, 6 - c.runs.size())) << c.tags;
    EXPECT_EQ(r.err, "") << c.tags;
  }
  // Without the setting every check runs.
  auto all = run(fixture("tags"), {.args = {"--test-threads", "1"}});
  EXPECT_EQ(mask_times(all.out), passing_run({"Connection::reads", "fast_math", "plain", "slow_db",
                                              "slow_net", "slow_only"},
                                             0));
}

TEST(Tags, MalformedValueStopsBeforeAnyCheck) {
  for (const char* tags : {"", "slow,", ",slow", "slow,,db", "!", "slow, ! ", " "}) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"--list"}}) {
      auto r = run(fixture("tags"), {.args = args, .env = {{"TEST_TAGS", tags}}});
      EXPECT_EQ(r.exit_code, 101) << "`" << tags << "`";
      EXPECT_EQ(r.out, "") << "`" << tags << "`";
      EXPECT_EQ(r.err, "error: TEST_TAGS is `" + std::string(tags) +
                           "`, should be tags separated by commas, each `tag` or `!tag`, none "
                           "empty.\n");
    }
  }
}

// A listing shows what a run would run; its lines are the same with or without tags.
TEST(Tags, ListingSelectsWithoutChangingItsForm) {
  auto listed = run(fixture("tags"), {.args = {"--list"}, .env = {{"TEST_TAGS", "slow,!db"}}});
  EXPECT_EQ(listed.exit_code, 0) << listed.err;
  EXPECT_EQ(listed.out, "slow_net: test\nslow_only: test\n\n2 tests, 0 benchmarks\n");

  const Env json = {{"TEST_ALLOW_UNSTABLE", "1"}};
  const std::vector<std::string> args = {"-Z", "unstable-options", "--list", "--format", "json"};
  auto plain = run(fixture("tags"), {.args = args, .env = json});
  EXPECT_EQ(plain.exit_code, 0) << plain.err;
  EXPECT_EQ(plain.out.find("\"tags\""), std::string::npos) << plain.out;
  Env with_tags = json;
  with_tags["TEST_LIST_TAGS"] = "1";
  auto tagged = run(fixture("tags"), {.args = args, .env = with_tags});
  EXPECT_EQ(tagged.exit_code, 0) << tagged.err;
  EXPECT_GOLDEN("suites/tags_list_json.txt", mask_times(tagged.out));
}

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs the discovery script on a fixture as a build runs it, into a CTest directory `dir`;
// returns the script it wrote, with the fixture's path (which changes with the build
// directory) as <FIXTURE>.
std::string discover(const std::string& name, const TempDir& dir) {
  auto discovered = run(CMAKE_COMMAND, {.args = {"-D", "EXECUTABLE=" + fixture(name), "-D",
                                                 "OUTPUT=" + dir.file("tags_tests.cmake"), "-D",
                                                 "TIMEOUT=60", "-P", DISCOVER_SCRIPT},
                                        .env = {{"TEST_TAGS", "fast"}}});
  EXPECT_EQ(discovered.exit_code, 0) << discovered.err;
  std::string script = read_file(dir.file("tags_tests.cmake"));
  for (std::size_t at; (at = script.find(fixture(name))) != std::string::npos;) {
    script.replace(at, fixture(name).size(), "<FIXTURE>");
  }
  std::ofstream testfile(dir.file("CTestTestfile.cmake"));
  testfile << "include(\"" << dir.file("tags_tests.cmake") << "\")\n";
  return script;
}

// The names of the tests ctest selects in `dir` with `selection` (`-L slow`), one a line.
std::string ctest_selects(const TempDir& dir, const std::vector<std::string>& selection) {
  std::vector<std::string> args = {"--test-dir", dir.path(), "-N"};
  args.insert(args.end(), selection.begin(), selection.end());
  auto listed = run(CTEST_COMMAND, {.args = args});
  EXPECT_EQ(listed.exit_code, 0) << listed.err;
  std::string names;
  std::istringstream lines(listed.out);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t at = line.find(": ");
    if (line.find("Test") != std::string::npos && line.find('#') != std::string::npos &&
        at != std::string::npos) {
      names += line.substr(at + 2) + "\n";
    }
  }
  return names;
}

// The discovery script run on the fixture as a build runs it; ctest then selects by label.
TEST(Tags, DiscoveredTestsCarryTagsAsCtestLabels) {
  TempDir dir;
  EXPECT_GOLDEN("suites/tags_ctest_script.txt", mask_times(discover("tags", dir)));
  struct Case {
    std::vector<std::string> selection;
    std::string tests;
  };
  const Case cases[] = {
      {{"-L", "slow"}, "slow_db\nslow_net\nslow_only\n"},
      {{"-L", "^db$"}, "Connection::reads\nslow_db\n"},
      {{"-LE", "slow"}, "Connection::reads\nfast_math\nplain\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ctest_selects(dir, c.selection), c.tests) << c.selection[1];
  }
  // The checks run by the label are the ones with the tag.
  auto ran = run(CTEST_COMMAND, {.args = {"--test-dir", dir.path(), "-L", "net"}});
  EXPECT_EQ(ran.exit_code, 0) << ran.out << ran.err;
  EXPECT_NE(ran.out.find("100% tests passed, 0 tests failed out of 1"), std::string::npos)
      << ran.out;
}

// Every case of a table or typed check carries the tags of its declaration, for TEST_TAGS and
// for CTest.
TEST(Tags, TableAndTypedCasesCarryTheirTags) {
  struct Case {
    const char* tags;
    std::vector<std::string> runs;
  };
  const Case cases[] = {
      {"slow", {"sizes::int", "sizes::long", "widths::1", "widths::2"}},
      {"typed", {"sizes::int", "sizes::long"}},
      {"slow,!typed", {"widths::1", "widths::2"}},
      {"!slow", {"rows::3"}},
  };
  for (const Case& c : cases) {
    auto r = run(fixture("tags_generated"),
                 {.args = {"--test-threads", "1"}, .env = {{"TEST_TAGS", c.tags}}});
    EXPECT_EQ(r.exit_code, 0) << c.tags << "\n" << r.err;
    EXPECT_EQ(mask_times(r.out), passing_run(c.runs, 5 - c.runs.size())) << c.tags;
  }
  TempDir dir;
  discover("tags_generated", dir);
  EXPECT_EQ(ctest_selects(dir, {"-L", "table"}), "widths::1\nwidths::2\n");
  EXPECT_EQ(ctest_selects(dir, {"-L", "slow", "-LE", "table"}), "sizes::int\nsizes::long\n");
  EXPECT_EQ(ctest_selects(dir, {"-LE", "slow"}), "rows::3\n");
}

}  // namespace
