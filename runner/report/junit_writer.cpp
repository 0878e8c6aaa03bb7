/*
 * Builds a JUnit-style XML report. on_run_start writes the XML declaration to every target,
 * on_attempts stashes the earlier failed attempts, and on_result moves them into a Record together
 * with the name, outcome, time and the captured output when it will be printed. on_run_finish
 * writes the suite header with its counts and then every Record, one target at a time, through a
 * DocumentOutput that collects text and writes it in pieces of about 256 KiB. write_testcase turns
 * one Record into its testcase element.
 */
#include "report/junit_writer.h"

#include <utility>

#include "report/xml_text.h"

RUNNER_BEGIN_NAMESPACE
namespace {

// Strips ASCII whitespace at both ends; empty or all-whitespace input gives an empty view.
std::string_view trim(std::string_view text) {
  constexpr std::string_view space = " \t\n\r\f\v";
  const std::size_t first = text.find_first_not_of(space);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// ` name="value"` with the value escaped.
std::string attribute(std::string_view name, std::string_view value) {
  return " " + std::string(name) + "=\"" + xml_attribute_value(value) + "\"";
}

// Fixed values and numbers need no escaping.
std::string plain_attribute(std::string_view name, std::string_view value) {
  return " " + std::string(name) + "=\"" + std::string(value) + "\"";
}

IoError not_implemented() {
  return IoError::custom("other", "not yet implemented!");
}

}  // namespace

// Integration and unknown checks keep the full name under a fixed class; documentation and unit
// names are split as below.
JunitNames junit_names(std::string_view full_name, TestKind kind) {
  switch (kind) {
    case TestKind::integration:
      return {"integration", std::string(full_name)};
    case TestKind::unknown:
      return {"unknown", std::string(full_name)};
    case TestKind::documentation: {
      // "path - item": split at the first separator; without one the whole name is the name.
      const std::size_t at = full_name.find(" - ");
      // For "a/b - item" the class is "a/b" and the name "item", both trimmed.
      if (at == std::string_view::npos) return {"documentation", std::string(trim(full_name))};
      return {std::string(trim(full_name.substr(0, at))),
              std::string(trim(full_name.substr(at + 3)))};
    }
    case TestKind::unit: {
      // The last separator found reading left to right, so ":::" splits like "::" + ":".
      std::size_t at = std::string_view::npos;
      // Each search resumes two bytes past the last hit: "a::b::c" ends with at = 4, giving "a::b"
      // and "c"; "a:::b" finds only 1, giving "a" and ":b".
      for (std::size_t next = full_name.find("::"); next != std::string_view::npos;
           next = full_name.find("::", next + 2)) {
        at = next;
      }
      if (at == std::string_view::npos) {
        // A name without "::" goes under root_class_name: "smoke" becomes ("root", "smoke").
        return {std::string(JunitWriter::root_class_name), std::string(full_name)};
      }
      return {std::string(full_name.substr(0, at)), std::string(full_name.substr(at + 2))};
    }
  }
  // Reached only by a kind value outside the enumerators, since every case above returns.
  return {"unknown", std::string(full_name)};
}

JunitWriter::JunitWriter(ConsoleOutput output, CdataForm cdata_form) {
  targets_.push_back(Target{std::move(output), cdata_form});
}

void JunitWriter::add_copy(ConsoleOutput output, CdataForm cdata_form) {
  targets_.push_back(Target{std::move(output), cdata_form});
}

// Collects the document's text and hands it to the output a large piece at a time: one write
// for an ordinary document, and a bounded buffer for one that holds a lot of output.
class JunitWriter::DocumentOutput {
 public:
  explicit DocumentOutput(ConsoleOutput& output) : output_(output) {}

  // Text collects until the buffer reaches kFlushSize, so a document under 256 KiB goes out in the
  // single write done by flush; a piece larger than the limit is appended whole before being
  // written.
  IoResult put(std::string_view text) {
    pending_ += text;
    if (pending_.size() < kFlushSize) return {};
    return flush();
  }

  // The buffer is cleared even when the write fails, and the error goes back to the caller.
  IoResult flush() {
    if (pending_.empty()) return {};
    IoResult written = output_.write(pending_);
    pending_.clear();
    return written;
  }

 private:
  static constexpr std::size_t kFlushSize = 256 * 1024;
  ConsoleOutput& output_;
  std::string pending_;
};

IoResult JunitWriter::on_discovery_start() {
  return not_implemented();
}

IoResult JunitWriter::on_test_discovered(const CaseDescriptor& /*descriptor*/,
                                         std::string_view /*kind_text*/) {
  return not_implemented();
}

IoResult JunitWriter::on_discovery_finish(const ListingCounts& /*counts*/) {
  return not_implemented();
}

IoResult JunitWriter::on_run_start(std::size_t /*count*/,
                                   std::optional<std::uint64_t> /*shuffle_seed*/) {
  // The declaration has no trailing newline, so the testsuites element written by on_run_finish
  // continues the same line.
  const std::string declaration =
      "<?xml" + plain_attribute("version", "1.0") + plain_attribute("encoding", "UTF-8") + "?>";
  for (Target& target : targets_) RUNNER_TRY(target.output.write(declaration));
  return {};
}

IoResult JunitWriter::on_result(const CaseDescriptor& descriptor, const TestOutcome& outcome,
                                const std::optional<Duration>& exec_time,
                                std::string_view captured_output, const RunTally& tally) {
  // Only failures, and passes when output is shown, carry their output into the document;
  // keeping everyone's until the end would make memory grow with what the checks printed.
  using Kind = TestOutcome::Kind;
  // A time-limit failure keeps no output either; its element below has no system-out.
  const bool written = outcome.kind == Kind::failed || outcome.kind == Kind::failed_with_message ||
                       (outcome.kind == Kind::passed && tally.show_output);
  // std::exchange empties attempts_, so attempts stashed for this check cannot reach the next
  // record; a missing exec_time is stored as a zero Duration.
  results_.push_back(
      Record{std::string(descriptor.name), descriptor.kind, outcome, exec_time.value_or(Duration{}),
             written ? std::string(captured_output) : std::string(), std::exchange(attempts_, {})});
  return {};
}

IoResult JunitWriter::on_attempts(const CaseDescriptor& /*descriptor*/,
                                  const std::vector<FailedAttempt>& attempts) {
  // The attempts are copied and stay pending until the next on_result takes them.
  attempts_ = attempts;
  return {};
}

IoResult JunitWriter::write_testcase(const Record& record, bool show_output, CdataForm cdata_form,
                                     DocumentOutput& out) {
  using Kind = TestOutcome::Kind;
  const JunitNames names = junit_names(record.name, record.kind);
  // Ignored checks produce no element, although the suite header still counts them as skipped.
  if (record.outcome.kind == Kind::ignored) return {};
  if (record.outcome.kind == Kind::measured) {
    // Benchmarks go under a "benchmark::" class prefix with their total as the time, and with no
    // children.
    return out.put("<testcase" + attribute("classname", "benchmark::" + names.class_name) +
                   attribute("name", names.name) +
                   plain_attribute("time", format_number(record.outcome.bench.total)) + " />");
  }

  const std::string start = "<testcase" + attribute("classname", names.class_name) +
                            attribute("name", names.name) +
                            plain_attribute("time", format_seconds(record.time));
  // Writes nothing for empty output; otherwise the character data is passed piece by piece into
  // the buffer in the target's cdata_form.
  auto system_out = [&]() -> IoResult {
    if (record.output.empty()) return {};
    RUNNER_TRY(out.put("<system-out>"));
    RUNNER_TRY(write_character_data(record.output, cdata_form,
                                    [&out](std::string_view piece) { return out.put(piece); }));
    return out.put("</system-out>");
  };
  // The earlier attempts of a check run again: flaky when it passed at last, reruns otherwise.
  auto attempts = [&]() -> IoResult {
    const char* element = record.outcome.kind == Kind::passed ? "flakyFailure" : "rerunFailure";
    for (const FailedAttempt& attempt : record.attempts) {
      std::string open = std::string("<") + element;
      // The message attribute appears only for failed_with_message; type tells a timeout apart
      // from an assertion.
      if (attempt.outcome.kind == Kind::failed_with_message) {
        open += attribute("message", attempt.outcome.message);
      }
      open += plain_attribute(
          "type", attempt.outcome.kind == Kind::time_limit_exceeded ? "timeout" : "assert");
      // An attempt without output closes as an empty element.
      if (attempt.captured_output.empty()) {
        RUNNER_TRY(out.put(open + "/>"));
        continue;
      }
      RUNNER_TRY(out.put(open + "><system-out>"));
      RUNNER_TRY(write_character_data(attempt.captured_output, cdata_form,
                                      [&out](std::string_view piece) { return out.put(piece); }));
      RUNNER_TRY(out.put("</system-out></" + std::string(element) + ">"));
    }
    return {};
  };
  switch (record.outcome.kind) {
    case Kind::passed:
      // A pass is self-closing unless it has attempts, or has non-empty output while output is
      // shown.
      if ((!show_output || record.output.empty()) && record.attempts.empty()) {
        return out.put(start + "/>");
      }
      RUNNER_TRY(out.put(start + ">"));
      RUNNER_TRY(attempts());
      // show_output is checked again because the element may be open only for its attempts.
      if (show_output) RUNNER_TRY(system_out());
      return out.put("</testcase>");
    case Kind::failed:
      RUNNER_TRY(out.put(start + "><failure" + plain_attribute("type", "assert") + "/>"));
      RUNNER_TRY(attempts());
      RUNNER_TRY(system_out());
      return out.put("</testcase>");
    case Kind::failed_with_message:
      RUNNER_TRY(out.put(start + "><failure" + attribute("message", record.outcome.message) +
                         plain_attribute("type", "assert") + "/>"));
      RUNNER_TRY(attempts());
      RUNNER_TRY(system_out());
      return out.put("</testcase>");
    case Kind::time_limit_exceeded:
      // A timeout writes only its failure element; its attempts and output are not written.
      return out.put(start + "><failure" + plain_attribute("type", "timeout") + "/></testcase>");
    case Kind::ignored:
    case Kind::measured:
      break;
  }
  return {};
}

IoValue<bool> JunitWriter::on_run_finish(const RunTally& tally) {
  // An interrupted run reports only the checks that started: the count says as many.
  const std::size_t tests = tally.interrupted
                                ? tally.passed + tally.failed + tally.ignored + tally.measured
                                : tally.total;
  // For a run interrupted after 3 passes and 1 failure out of 10, tests is 4 rather than 10.
  const std::string suite_start = "<testsuites><testsuite" + plain_attribute("name", "test") +
                                  plain_attribute("package", "test") + plain_attribute("id", "0") +
                                  plain_attribute("errors", std::to_string(tally.faults)) +
                                  plain_attribute("failures", std::to_string(tally.failed)) +
                                  plain_attribute("tests", std::to_string(tests)) +
                                  plain_attribute("skipped", std::to_string(tally.ignored)) + " >";
  // After the move and clear, results_ is left empty and valid.
  std::vector<Record> results = std::move(results_);
  results_.clear();
  // Each target receives the whole document in turn, through its own buffer and in its own
  // cdata_form.
  for (std::size_t t = 0; t < targets_.size(); ++t) {
    const bool last = t + 1 == targets_.size();
    DocumentOutput out(targets_[t].output);
    RUNNER_TRY(out.put(suite_start));
    for (Record& record : results) {
      RUNNER_TRY(write_testcase(record, tally.show_output, targets_[t].cdata_form, out));
      // Once written for the last time, an output is let go at once.
      if (last) record.output = std::string();
    }
    RUNNER_TRY(out.put("<system-out/><system-err/></testsuite></testsuites>\n"));
    // flush sends what stayed under the buffer limit, so each document is complete before the next
    // target starts.
    RUNNER_TRY(out.flush());
  }
  return run_passed(tally);
}

IoResult JunitWriter::on_merged_doctest_times(double total_seconds, double compile_seconds) {
  const std::string report =
      "<report" + plain_attribute("total_time", format_number(total_seconds)) +
      plain_attribute("compilation_time", format_number(compile_seconds)) + "></report>\n";
  // The report element goes to each target as its own line, without the buffer.
  for (Target& target : targets_) RUNNER_TRY(target.output.write(report));
  return {};
}

RUNNER_END_NAMESPACE
