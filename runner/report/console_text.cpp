/*
 * Builds the text of the console report, such as the run-start line, the name prefix of each
 * check, the timeout notice, listing lines and summary counts, and writes failure sections and the
 * final summary through ConsoleOutput. The line builders only return strings. write_section and
 * write_summary write every piece with write_flushed and stop at the first I/O error that
 * RUNNER_TRY passes up.
 */
#include "report/console_text.h"

#include <algorithm>
#include <charconv>

#include "core/text.h"

RUNNER_BEGIN_NAMESPACE
namespace {

// The mode shown after the name; an ignored check never shows one.
std::string_view mode_of(const CaseDescriptor& d) {
  // Ignore outranks every mode, then panic expectation, compile_fail and no_run in that order, so
  // a check that is both compile_fail and no_run shows "compile fail".
  if (d.ignore) return {};
  if (d.panic_expectation.kind != PanicExpectation::Kind::none) return "should panic";
  if (d.compile_fail) return "compile fail";
  if (d.no_run) return "compile";
  return {};
}

std::string two_decimals(double value) {
  char buf[512];
  // Fixed format with two decimals, for example 3.14159 gives "3.14"; the buffer is far longer
  // than any fixed double with two decimals needs.
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 2);
  return std::string(buf, r.ptr);
}

}  // namespace

std::string run_start_line(std::size_t count, std::optional<std::uint64_t> shuffle_seed) {
  // Only a count of exactly 1 is singular, so zero gives "running 0 tests".
  std::string line = "\nrunning " + std::to_string(count) + (count == 1 ? " test" : " tests");
  if (shuffle_seed) line += " (shuffle seed: " + std::to_string(*shuffle_seed) + ")";
  line += "\n";
  return line;
}

std::string test_name_text(const CaseDescriptor& descriptor, std::size_t name_width) {
  std::string name(descriptor.name);
  // Only pad_right names shorter than the width are padded, and longer ones are not cut: "a" at
  // width 4 becomes "a   ".
  if (descriptor.alignment == NameAlignment::pad_right && name.size() < name_width) {
    name.append(name_width - name.size(), ' ');
  }
  std::string_view mode = mode_of(descriptor);
  // For example "test a ... " without a mode, or "test a - should panic ... " with one.
  if (mode.empty()) return "test " + name + " ... ";
  return "test " + name + " - " + std::string(mode) + " ... ";
}

std::string timeout_line(const CaseDescriptor& descriptor) {
  // The sixty seconds are fixed text and do not come from the descriptor's timeout.
  return "test " + std::string(descriptor.name) + " has been running for over 60 seconds\n";
}

std::string merged_doctest_times_line(double total_seconds, double compile_seconds) {
  return "all doctests ran in " + two_decimals(total_seconds) +
         "s; merged doctests compilation took " + two_decimals(compile_seconds) + "s\n";
}

std::string discovered_line(const CaseDescriptor& descriptor, std::string_view kind_text) {
  return std::string(descriptor.name) + ": " + std::string(kind_text) + "\n";
}

std::string summary_counts(const RunTally& tally) {
  // Starts with ". " because it follows the ok or FAILED word in write_summary, for example ". 3
  // passed; 1 failed; 0 ignored; 0 measured; 0 filtered out".
  return ". " + std::to_string(tally.passed) + " passed; " + std::to_string(tally.failed) +
         " failed; " + std::to_string(tally.ignored) + " ignored; " +
         std::to_string(tally.measured) + " measured; " + std::to_string(tally.filtered_out) +
         " filtered out";
}

IoResult write_section(ConsoleOutput& output, std::string_view heading,
                       const std::vector<TallyEntry>& entries) {
  // The heading is written twice: once before the output blocks and again before the sorted name
  // list.
  const std::string heading_line = "\n" + std::string(heading) + ":\n";
  RUNNER_TRY(output.write_flushed(heading_line));

  std::string blocks;
  for (const TallyEntry& entry : entries) {
    // An entry without captured output gets no block but still appears in the name list.
    if (entry.output.empty()) continue;
    blocks += "---- " + std::string(entry.descriptor.name) + " stdout ----\n";
    blocks += utf8_lossy(entry.output);
    blocks += "\n";
  }
  // The blank line and the blocks appear only when at least one entry had output.
  if (!blocks.empty()) {
    RUNNER_TRY(output.write_flushed("\n"));
    RUNNER_TRY(output.write_flushed(blocks));
  }

  RUNNER_TRY(output.write_flushed(heading_line));
  std::vector<std::string_view> names;
  names.reserve(entries.size());
  // Names are views into the descriptors, so the list lives only as long as the entries do;
  // duplicates are kept.
  for (const TallyEntry& entry : entries) names.push_back(entry.descriptor.name);
  // string_view compares as unsigned bytes, which is the order we want.
  std::sort(names.begin(), names.end());
  for (std::string_view name : names) {
    RUNNER_TRY(output.write_flushed("    " + std::string(name) + "\n"));
  }
  return {};
}

IoResult write_summary(ConsoleOutput& output, const RunTally& tally) {
  RUNNER_TRY(output.write_flushed("\ntest result: "));
  if (run_passed(tally)) {
    RUNNER_TRY(output.write_coloured("ok", Colour::green));
  } else {
    RUNNER_TRY(output.write_coloured("FAILED", Colour::red));
  }
  RUNNER_TRY(output.write_flushed(summary_counts(tally)));
  // The "finished in" part appears only when a run time was recorded.
  if (tally.run_time) {
    RUNNER_TRY(output.write_flushed("; finished in " + format_run_time(*tally.run_time)));
  }
  // Closes the summary with a blank line.
  return output.write_flushed("\n\n");
}

RUNNER_END_NAMESPACE
