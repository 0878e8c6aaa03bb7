#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/report_writer.h"
#include "report/console_output.h"
#include "report/xml_text.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// A JUnit-style XML document: the declaration at run start, everything else in one line at the
// end of the run. The end is written in pieces of bounded size, so that writing it needs no more
// memory than the results it holds.
class JunitWriter final : public ReportWriter {
 public:
  // Class name of a unit check whose name has no "::" path.
  static constexpr std::string_view root_class_name = "root";

  explicit JunitWriter(ConsoleOutput output, CdataForm cdata_form = CdataForm::per_line);

  // Writes the same document to `output` as well, with captured output in `cdata_form`: two
  // documents of one run from one held copy of each result.
  void add_copy(ConsoleOutput output, CdataForm cdata_form);

  IoResult on_discovery_start() override;
  IoResult on_test_discovered(const CaseDescriptor& descriptor,
                              std::string_view kind_text) override;
  IoResult on_discovery_finish(const ListingCounts& counts) override;
  IoResult on_run_start(std::size_t count, std::optional<std::uint64_t> shuffle_seed) override;
  IoResult on_attempts(const CaseDescriptor& descriptor,
                       const std::vector<FailedAttempt>& attempts) override;
  IoResult on_result(const CaseDescriptor& descriptor, const TestOutcome& outcome,
                     const std::optional<Duration>& exec_time, std::string_view captured_output,
                     const RunTally& tally) override;
  IoValue<bool> on_run_finish(const RunTally& tally) override;
  IoResult on_merged_doctest_times(double total_seconds, double compile_seconds) override;

 private:
  struct Record {
    std::string name;  // owned: the descriptor's texts may not outlive the run
    TestKind kind;
    TestOutcome outcome;
    Duration time;
    std::string output;
    std::vector<FailedAttempt> attempts;  // before this one, when it was run again
  };
  std::vector<FailedAttempt> attempts_;  // of the result that comes next

  struct Target {
    ConsoleOutput output;
    CdataForm cdata_form;
  };
  class DocumentOutput;
  static IoResult write_testcase(const Record& record, bool show_output, CdataForm cdata_form,
                                 DocumentOutput& out);

  std::vector<Target> targets_;  // the first one's errors come first
  std::vector<Record> results_;
};

// Class name and name under which a check appears in the document.
struct JunitNames {
  std::string class_name;
  std::string name;
};
JunitNames junit_names(std::string_view full_name, TestKind kind);

RUNNER_END_NAMESPACE
