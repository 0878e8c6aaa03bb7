#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/io_error.h"
#include "core/run_tally.h"
#include "report/console_output.h"
#include "runner/test_case.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// Texts shared by the two console reports (default and terse).

// "\nrunning 2 tests (shuffle seed: 7)\n"
std::string run_start_line(std::size_t count, std::optional<std::uint64_t> shuffle_seed);

// "test name ... " or "test name - should panic ... "; benchmark names padded to `name_width`.
std::string test_name_text(const CaseDescriptor& descriptor, std::size_t name_width);

// "test name has been running for over 60 seconds\n"
std::string timeout_line(const CaseDescriptor& descriptor);

// Two decimals for both values.
std::string merged_doctest_times_line(double total_seconds, double compile_seconds);

// "name: kind\n"
std::string discovered_line(const CaseDescriptor& descriptor, std::string_view kind_text);

// ". 1 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out"
std::string summary_counts(const RunTally& tally);

// A heading, the captured output of the entries that printed something (invalid UTF-8 shown as
// U+FFFD), the heading again and the names sorted by bytes.
IoResult write_section(ConsoleOutput& output, std::string_view heading,
                       const std::vector<TallyEntry>& entries);

// "\ntest result: ok. ...; finished in 0.01s\n\n", with the verdict word coloured.
IoResult write_summary(ConsoleOutput& output, const RunTally& tally);

RUNNER_END_NAMESPACE
