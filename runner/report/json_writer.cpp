/*
 * Emits the JSON event stream. Each callback builds one JsonLine of key/value pairs in call order
 * and hands it to output_ in a single write, so each event reaches the output in one piece.
 * on_attempts writes nothing: it stores the earlier failed attempts as a finished JSON array in
 * attempts_ and their count in attempt_count_. The next non-benchmark on_result attaches them and
 * clears them, so on_attempts has to come right before the result it belongs to.
 */
#include "report/json_writer.h"

#include <span>
#include <string>

#include "report/json_text.h"

RUNNER_BEGIN_NAMESPACE
namespace {

// One event line, built whole before it is written.
class JsonLine {
 public:
  // The word is quoted but not escaped, so this suits only words that need no escaping; text() is
  // the escaping form.
  JsonLine& constant(std::string_view key, std::string_view word) {
    return raw(key, "\"" + std::string(word) + "\"");
  }
  JsonLine& text(std::string_view key, std::string_view bytes) {
    return raw(key, json_text(bytes));
  }
  JsonLine& count(std::string_view key, std::uint64_t value) {
    return raw(key, std::to_string(value));
  }
  JsonLine& number(std::string_view key, double value) { return raw(key, format_number(value)); }
  JsonLine& seconds(std::string_view key, Duration value) {
    return raw(key, format_seconds(value));
  }
  JsonLine& flag(std::string_view key, bool value) { return raw(key, value ? "true" : "false"); }
  // Each item is escaped on its own and joined with ", "; list.size() > 1 tells whether an item
  // already follows the bracket, so two items give ["a", "b"].
  JsonLine& texts(std::string_view key, std::span<const std::string_view> items) {
    std::string list = "[";
    for (std::string_view item : items) {
      if (list.size() > 1) list += ", ";
      list += json_text(item);
    }
    return raw(key, list + "]");
  }

  // finish ends a top-level line with a newline; object is for values nested inside a line and
  // gives "{}" when no pair was added, as for an attempt with neither output nor message.
  std::string finish() const { return "{ " + pairs_ + " }\n"; }
  std::string object() const { return pairs_.empty() ? "{}" : "{ " + pairs_ + " }"; }

  // The value is appended verbatim, so it must already be valid JSON, and keys are not escaped at
  // all; pairs stay in the order of the calls, separated by ", ".
  JsonLine& raw(std::string_view key, const std::string& value) {
    if (!pairs_.empty()) pairs_ += ", ";
    pairs_ += "\"";
    pairs_ += key;
    pairs_ += "\": ";
    pairs_ += value;
    return *this;
  }

  std::string pairs_;
};

}  // namespace

JsonWriter::JsonWriter(ConsoleOutput output) : output_(std::move(output)) {}

IoResult JsonWriter::on_discovery_start() {
  return output_.write(
      JsonLine().constant("type", "suite").constant("event", "discovery").finish());
}

IoResult JsonWriter::on_test_discovered(const CaseDescriptor& descriptor,
                                        std::string_view kind_text) {
  JsonLine line;
  // A missing ignore_message becomes an empty string, so that key is present on every discovered
  // line.
  line.constant("type", kind_text)
      .constant("event", "discovered")
      .text("name", descriptor.name)
      .flag("ignore", descriptor.ignore)
      .text("ignore_message", descriptor.ignore_message.value_or(""))
      .text("source_path", descriptor.source_file)
      .count("start_line", descriptor.start_line)
      .count("start_col", descriptor.start_column)
      .count("end_line", descriptor.end_line)
      .count("end_col", descriptor.end_column);
  // Present only when the listing was asked to show tags (see list_with_writer).
  if (!descriptor.tags.empty()) line.texts("tags", descriptor.tags);
  return output_.write(line.finish());
}

IoResult JsonWriter::on_discovery_finish(const ListingCounts& counts) {
  JsonLine line;
  // total is derived rather than stored: 3 tests and 2 benchmarks give total 5, and ignored is
  // reported beside it without being subtracted.
  line.constant("type", "suite")
      .constant("event", "completed")
      .count("tests", counts.tests)
      .count("benchmarks", counts.benchmarks)
      .count("total", counts.tests + counts.benchmarks)
      .count("ignored", counts.ignored);
  return output_.write(line.finish());
}

IoResult JsonWriter::on_run_start(std::size_t count, std::optional<std::uint64_t> shuffle_seed) {
  JsonLine line;
  line.constant("type", "suite").constant("event", "started").count("test_count", count);
  // The seed key appears only for a shuffled run, so readers must treat it as optional.
  if (shuffle_seed) line.count("shuffle_seed", *shuffle_seed);
  return output_.write(line.finish());
}

IoResult JsonWriter::on_test_start(const CaseDescriptor& descriptor) {
  return output_.write(JsonLine()
                           .constant("type", "test")
                           .constant("event", "started")
                           .text("name", descriptor.name)
                           .finish());
}

IoResult JsonWriter::on_timeout(const CaseDescriptor& descriptor) {
  return output_.write(JsonLine()
                           .constant("type", "test")
                           .constant("event", "timeout")
                           .text("name", descriptor.name)
                           .finish());
}

IoResult JsonWriter::on_result(const CaseDescriptor& descriptor, const TestOutcome& outcome,
                               const std::optional<Duration>& exec_time,
                               std::string_view captured_output, const RunTally& tally) {
  using Kind = TestOutcome::Kind;
  JsonLine line;
  // Benchmark results get their own line type with no event key and return before the attempt
  // handling below.
  if (outcome.kind == Kind::measured) {
    line.constant("type", "bench")
        .text("name", descriptor.name)
        .number("median", outcome.bench.median)
        .number("deviation", outcome.bench.deviation);
    // A zero throughput leaves the key out.
    if (outcome.bench.mib_per_second != 0) {
      line.count("mib_per_second", outcome.bench.mib_per_second);
    }
    return output_.write(line.finish());
  }

  // The kinds not named here, failed, failed_with_message and time_limit_exceeded, all report
  // "failed"; the message and reason keys below tell them apart.
  std::string_view event = "failed";
  if (outcome.kind == Kind::passed) event = "ok";
  if (outcome.kind == Kind::ignored) event = "ignored";
  line.constant("type", "test").text("name", descriptor.name).constant("event", event);
  if (exec_time) line.seconds("exec_time", *exec_time);
  // A passing check carries its output only when the tally asks for output to be shown; every
  // other outcome carries any non-empty output.
  if (!captured_output.empty() && (outcome.kind != Kind::passed || tally.show_output)) {
    line.text("stdout", captured_output);
  }
  if (outcome.kind == Kind::failed_with_message) line.text("message", outcome.message);
  if (outcome.kind == Kind::time_limit_exceeded) line.constant("reason", "time limit exceeded");
  if (outcome.kind == Kind::ignored && descriptor.ignore_message) {
    line.text("message", *descriptor.ignore_message);
  }
  // attempts counts this final run as well: two stored failed attempts give "attempts": 3.
  // Clearing here keeps them off the following result.
  if (attempt_count_ != 0) {
    line.count("attempts", attempt_count_ + 1).raw("failed_attempts", attempts_);
    attempts_.clear();
    attempt_count_ = 0;
  }
  return output_.write(line.finish());
}

IoResult JsonWriter::on_attempts(const CaseDescriptor& /*descriptor*/,
                                 const std::vector<FailedAttempt>& attempts) {
  // Replaces any array still pending rather than adding to it.
  attempts_ = "[";
  for (const FailedAttempt& attempt : attempts) {
    JsonLine item;
    if (!attempt.captured_output.empty()) item.text("stdout", attempt.captured_output);
    if (attempt.outcome.kind == TestOutcome::Kind::failed_with_message) {
      item.text("message", attempt.outcome.message);
    }
    if (attempt.outcome.kind == TestOutcome::Kind::time_limit_exceeded) {
      item.constant("reason", "time limit exceeded");
    }
    // size() > 1 means an element already follows the opening bracket.
    if (attempts_.size() > 1) attempts_ += ", ";
    attempts_ += item.object();
  }
  attempts_ += "]";
  // An empty vector leaves attempt_count_ at 0, so on_result adds no attempt keys and the stored
  // "[]" is simply overwritten later.
  attempt_count_ = attempts.size();
  return {};
}

// Returns whether the run passed only after the summary line is written; a failed write yields the
// error instead.
IoValue<bool> JsonWriter::on_run_finish(const RunTally& tally) {
  JsonLine line;
  line.constant("type", "suite")
      .constant("event", run_passed(tally) ? "ok" : "failed")
      .count("passed", tally.passed)
      .count("failed", tally.failed)
      .count("ignored", tally.ignored)
      .count("measured", tally.measured)
      .count("filtered_out", tally.filtered_out);
  if (tally.run_time) line.seconds("exec_time", *tally.run_time);
  RUNNER_TRY(output_.write(line.finish()));
  return run_passed(tally);
}

// A separate "report" line type, with both times formatted by format_number.
IoResult JsonWriter::on_merged_doctest_times(double total_seconds, double compile_seconds) {
  return output_.write(JsonLine()
                           .constant("type", "report")
                           .number("total_time", total_seconds)
                           .number("compilation_time", compile_seconds)
                           .finish());
}

RUNNER_END_NAMESPACE
