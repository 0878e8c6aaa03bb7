#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/run_options.h"
#include "runner/test_case.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// Keeps the cases that filters, skip patterns, the should-panic exclusion and the ignored mode
// let through, in their relative order; applies the ignored mode to the descriptors.
std::vector<TestCase> select_cases(const RunOptions& options, std::vector<TestCase> cases);

// The positions in `cases` of the cases select_cases keeps, for callers that refer to the
// cases instead of copying them. Apply apply_ignored_mode to each kept descriptor.
std::vector<std::size_t> selected_positions(const RunOptions& options,
                                            const std::vector<TestCase>& cases);

// What selection does to a kept descriptor: in the modes that run ignored cases, none stays
// marked ignored.
void apply_ignored_mode(const RunOptions& options, CaseDescriptor& descriptor);

// The order of a shuffled run, as positions into `checks`: element i is the position of the
// case that runs i-th. The same seed over the same names gives the same order.
std::vector<std::size_t> shuffle_order(std::uint64_t seed, const std::vector<TestCase>& checks);

RUNNER_END_NAMESPACE
