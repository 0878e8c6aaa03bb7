/*
 * Exercises list_with_writer, which walks the selected cases of a registry, reports each one to a
 * ReportWriter and writes a "kind name" line to an optional log file. RecordingWriter captures the
 * discovery calls as text and can refuse a chosen call. The tests check the call order: start,
 * then one call per case, then finish with the counts. They also check that the first error from
 * either the writer or the log stops the walk and is returned. A fixed registry of one check, one
 * benchmark and one ignored check is run through several option sets, and further tests cover
 * creating and truncating the log, its mode bits, and its failure paths.
 */
#include "cli/listing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "support/process.h"

namespace runner {
namespace {

// Records the discovery calls as text lines; fails the call numbered `fail_at` (from 1).
class RecordingWriter final : public ReportWriter {
 public:
  // Each discovery call is appended before any failure is decided, so a refused call is still the
  // last entry.
  std::vector<std::string> calls;
  // Zero never equals a size taken after a push, so the default refuses nothing; 1 refuses the
  // start call.
  std::size_t fail_at = 0;

  IoResult on_discovery_start() override { return record("start"); }
  IoResult on_test_discovered(const CaseDescriptor& d, std::string_view kind) override {
    return record(std::string(d.name) + ": " + std::string(kind));
  }
  IoResult on_discovery_finish(const ListingCounts& c) override {
    return record("finish " + std::to_string(c.tests) + " " + std::to_string(c.benchmarks) + " " +
                  std::to_string(c.ignored));
  }

  // The run operations report a test failure through unexpected(), so a listing that touches any
  // of them fails.
  IoResult on_run_start(std::size_t, std::optional<std::uint64_t>) override { return unexpected(); }
  IoResult on_test_start(const CaseDescriptor&) override { return unexpected(); }
  IoResult on_timeout(const CaseDescriptor&) override { return unexpected(); }
  IoResult on_result(const CaseDescriptor&, const TestOutcome&, const std::optional<Duration>&,
                     std::string_view, const RunTally&) override {
    return unexpected();
  }
  // Takes the IoError out of the failed result so that it can become the error of an
  // IoValue<bool>.
  IoValue<bool> on_run_finish(const RunTally&) override { return unexpected().error(); }
  IoResult on_merged_doctest_times(double, double) override { return unexpected(); }

 private:
  // The call is pushed first and the new size is then compared with fail_at, which is why
  // numbering starts at 1. For example, fail_at 3 refuses the third call: start, alpha_label, then
  // beta_bench.
  IoResult record(std::string call) {
    calls.push_back(std::move(call));
    // "writer refused" is the message that FirstWriterErrorEndsTheListingAndIsReturned expects to
    // get back from the listing.
    if (calls.size() == fail_at) return IoError::custom("broken_pipe", "writer refused");
    return {};
  }
  IoResult unexpected() {
    ADD_FAILURE() << "a listing must not use the run operations";
    return IoError::custom("other", "unexpected");
  }
};

CheckResult passes() {
  return CheckResult::success();
}
CheckResult measures(Bencher&) {
  return CheckResult::success();
}

// Builds a static passing check marked as integration; the ignore flag lets the registry hold one
// ignored case.
TestCase check(std::string_view name, bool ignore = false) {
  CaseDescriptor d;
  d.name = name;
  d.ignore = ignore;
  d.kind = TestKind::integration;
  return TestCase{d, TestBody::check(&passes), nullptr};
}

// Benchmarks use right padding as their alignment, while the log still shows only the kind and the
// name.
TestCase bench(std::string_view name) {
  CaseDescriptor d;
  d.name = name;
  d.alignment = NameAlignment::pad_right;
  return TestCase{d, TestBody::bench(&measures), nullptr};
}

// Registry order is the listing order that every expectation relies on: alpha_label, beta_bench,
// then the ignored gamma_enum.
const std::vector<TestCase> kRegistry = {check("alpha_label"), bench("beta_bench"),
                                         check("gamma_enum", true)};

// Holds a label that also names the instance, an edit applied to default options, the expected
// writer calls, and the expected log text.
struct ListingCase {
  std::string what;
  std::function<void(RunOptions&)> options;
  std::vector<std::string> calls;
  std::string log;
};

class ListingTest : public testing::TestWithParam<ListingCase> {};

// Each instance logs into its own temporary directory, so the log read back holds only this
// listing.
TEST_P(ListingTest, ListsSelectedCasesInOrderWithCounts) {
  test_support::TempDir dir;
  RunOptions options;
  options.logfile = dir.file("list.log");
  // The case's edit runs after logfile is set, so no edit loses the log path.
  GetParam().options(options);
  RecordingWriter writer;
  IoResult result = list_with_writer(options, kRegistry, writer);
  ASSERT_TRUE(result.ok()) << result.error().debug();
  EXPECT_EQ(writer.calls, GetParam().calls);
  EXPECT_EQ(test_support::read_file(*options.logfile), GetParam().log);
}

INSTANTIATE_TEST_SUITE_P(
    Selection, ListingTest,
    testing::Values(ListingCase{"everything",
                                [](RunOptions&) {},
                                {"start", "alpha_label: test", "beta_bench: benchmark",
                                 "gamma_enum: test", "finish 2 1 1"},
                                "test alpha_label\nbenchmark beta_bench\ntest gamma_enum\n"},
                    ListingCase{"nothing matches",
                                [](RunOptions& o) { o.filters = {"zzz"}; },
                                {"start", "finish 0 0 0"},
                                ""},
                    // Ignored cases run under these modes, so none counts as ignored.
                    ListingCase{"only ignored",
                                [](RunOptions& o) { o.ignored_mode = IgnoredMode::only; },
                                {"start", "gamma_enum: test", "finish 1 0 0"},
                                "test gamma_enum\n"},
                    ListingCase{"include ignored",
                                [](RunOptions& o) { o.ignored_mode = IgnoredMode::include; },
                                {"start", "alpha_label: test", "beta_bench: benchmark",
                                 "gamma_enum: test", "finish 2 1 0"},
                                "test alpha_label\nbenchmark beta_bench\ntest gamma_enum\n"},
                    // Run-only settings leave the listing alone: no conversion, no shuffle.
                    ListingCase{
                        "run settings",
                        [](RunOptions& o) {
                          // Of these settings only the skip pattern changes the listing:
                          // alpha_label drops out, giving finish 1 1 1 for one test, one benchmark
                          // and the ignored gamma_enum.
                          o.include_tests = false;
                          o.include_benchmarks = false;
                          o.shuffle = true;
                          o.shuffle_seed = 12345;
                          o.test_threads = 1;
                          o.skip = {"alpha"};
                        },
                        {"start", "beta_bench: benchmark", "gamma_enum: test", "finish 1 1 1"},
                        "benchmark beta_bench\ntest gamma_enum\n"}),
    [](const testing::TestParamInfo<ListingCase>& info) {
      // gtest parameter names may hold only letters, digits and underscores, so each space in the
      // label becomes an underscore.
      std::string name = info.param.what;
      for (char& c : name) {
        if (c == ' ') c = '_';
      }
      return name;
    });

// With no logfile set, the listing only talks to the writer, and the calls match the "everything"
// case.
TEST(Listing, WorksWithoutLogFile) {
  RunOptions options;
  RecordingWriter writer;
  ASSERT_TRUE(list_with_writer(options, kRegistry, writer).ok());
  EXPECT_EQ(writer.calls,
            (std::vector<std::string>{"start", "alpha_label: test", "beta_bench: benchmark",
                                      "gamma_enum: test", "finish 2 1 1"}));
}

TEST(Listing, LogFileIsTruncatedAndCreatedWith0666BeforeTheUmask) {
  test_support::TempDir dir;
  std::string path = dir.file("old.log");
  // The old contents are longer than the new listing, so a leftover tail would show if the file
  // were not truncated.
  test_support::write_file(path, "old contents that are longer than the listing\n");
  RunOptions options;
  options.logfile = path;
  options.filters = {"alpha"};
  RecordingWriter writer;
  ASSERT_TRUE(list_with_writer(options, kRegistry, writer).ok());
  EXPECT_EQ(test_support::read_file(path), "test alpha_label\n");

  // With the umask cleared, the file's mode bits equal the mode requested at creation, so 0666 can
  // be checked directly. The old mask is restored before any assertion can return early.
  mode_t old_mask = ::umask(0);
  options.logfile = dir.file("new.log");
  IoResult created = list_with_writer(options, kRegistry, writer);
  ::umask(old_mask);
  ASSERT_TRUE(created.ok());
  struct stat info {};
  ASSERT_EQ(::stat(options.logfile->c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0666u);
}

TEST(Listing, LogFileThatCannotBeCreatedStopsBeforeAnyOutput) {
  test_support::TempDir dir;
  RunOptions options;
  // The parent directories do not exist, so the open fails; since no writer call is recorded, the
  // log must be opened before discovery starts.
  options.logfile = dir.file("missing/dir/list.log");
  RecordingWriter writer;
  IoResult result = list_with_writer(options, kRegistry, writer);
  ASSERT_FALSE(result.ok());
  EXPECT_TRUE(result.error().is_os());
  EXPECT_TRUE(writer.calls.empty());
}

TEST(Listing, FirstWriterErrorEndsTheListingAndIsReturned) {
  // Call 3 is the second case; its log line must not be written.
  for (std::size_t fail_at : {1u, 3u, 5u}) {
    // Fail points 1, 3 and 5 are the start call, the second case and the finish call.
    test_support::TempDir dir;
    RunOptions options;
    options.logfile = dir.file("list.log");
    RecordingWriter writer;
    writer.fail_at = fail_at;
    IoResult result = list_with_writer(options, kRegistry, writer);
    ASSERT_FALSE(result.ok()) << fail_at;
    EXPECT_EQ(result.error().message(), "writer refused");
    // A size equal to fail_at shows that no writer call follows the refused one.
    EXPECT_EQ(writer.calls.size(), fail_at);
    // A case's log line appears only after its writer call succeeds. At 1 nothing is logged, at 3
    // only alpha_label is logged, and at 5 (finish) all three lines are written.
    std::string expected_log = fail_at == 1   ? ""
                               : fail_at == 3 ? "test alpha_label\n"
                                              : "test alpha_label\nbenchmark beta_bench\ntest "
                                                "gamma_enum\n";
    EXPECT_EQ(test_support::read_file(*options.logfile), expected_log) << fail_at;
  }
}

TEST(Listing, LogWriteErrorEndsTheListing) {
  RunOptions options;
  // Writes to /dev/full fail with ENOSPC. The calls stop after alpha_label, so its log write comes
  // after its writer call, and the failure ends the walk before beta_bench.
  options.logfile = "/dev/full";
  RecordingWriter writer;
  IoResult result = list_with_writer(options, kRegistry, writer);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().code(), ENOSPC);
  EXPECT_EQ(writer.calls, (std::vector<std::string>{"start", "alpha_label: test"}));
}

}  // namespace
}  // namespace runner
