/*
 * Chooses which cases a run keeps, and the order in which a shuffled run takes them.
 * selected_positions tests each descriptor with keep, in order. select_cases moves the kept cases
 * out of its by-value argument and clears their ignore mark through apply_ignored_mode.
 * shuffle_order runs a Fisher–Yates pass whose every swap is drawn from siphash13 over a running
 * state and a hash of all case names and alignments, so the order depends only on the seed and
 * those names.
 */
#include "cli/selection.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <string_view>
#include <utility>

#include "cli/tag_selection.h"
#include "core/siphash.h"

RUNNER_BEGIN_NAMESPACE
namespace {

bool matches(std::string_view pattern, std::string_view name, bool exact) {
  if (exact) return name == pattern;
  return name.find(pattern) != std::string_view::npos;
}

bool any_matches(const std::vector<std::string>& patterns, std::string_view name, bool exact) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](const std::string& pattern) { return matches(pattern, name, exact); });
}

// Tags are tested before filters. Filters keep a case that matches any pattern (a substring, or
// the whole name when exact); skip drops a case that matches any pattern. Example: filter "io"
// keeps "net::io_read" unless exact is set.
bool keep(const RunOptions& options, const CaseDescriptor& descriptor) {
  // Tags choose first; the filters then choose among the checks they let through.
  if (options.tags.value && !tags_hold(*options.tags.value, descriptor.tags)) return false;
  if (!options.filters.empty() && !any_matches(options.filters, descriptor.name, options.exact)) {
    return false;
  }
  if (!options.skip.empty() && any_matches(options.skip, descriptor.name, options.exact)) {
    return false;
  }
  if (options.exclude_should_panic &&
      descriptor.panic_expectation.kind != PanicExpectation::Kind::none) {
    return false;
  }
  // Only the `only` mode drops cases here, namely those not marked ignored; the other modes keep
  // both kinds.
  if (options.ignored_mode == IgnoredMode::only && !descriptor.ignore) return false;
  return true;
}

// Appends the value as eight bytes, lowest byte first.
void append_u64(std::string& bytes, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// Hashes the case count, then for each case a fixed 2, the name bytes, a 0xff byte marking where
// the name ends, and the alignment flag.
std::uint64_t names_hash(const std::vector<TestCase>& checks) {
  std::string bytes;
  append_u64(bytes, checks.size());
  for (const TestCase& check : checks) {
    append_u64(bytes, 2);
    bytes.append(check.descriptor.name);
    bytes.push_back(static_cast<char>(0xff));
    append_u64(bytes, check.descriptor.alignment == NameAlignment::pad_right ? 1 : 0);
  }
  return siphash13(bytes);
}

}  // namespace

std::vector<TestCase> select_cases(const RunOptions& options, std::vector<TestCase> cases) {
  std::vector<TestCase> selected;
  const std::vector<std::size_t> positions = selected_positions(options, cases);
  selected.reserve(positions.size());
  for (std::size_t position : positions) {
    // Moves out of `cases`, which is this function's own copy. The positions strictly increase, so
    // each case is moved once.
    TestCase& test_case = cases[position];
    apply_ignored_mode(options, test_case.descriptor);
    selected.push_back(std::move(test_case));
  }
  return selected;
}

std::vector<std::size_t> selected_positions(const RunOptions& options,
                                            const std::vector<TestCase>& cases) {
  std::vector<std::size_t> positions;
  positions.reserve(cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    if (keep(options, cases[i].descriptor)) positions.push_back(i);
  }
  return positions;
}

void apply_ignored_mode(const RunOptions& options, CaseDescriptor& descriptor) {
  // In both "include" and "only" modes the kept cases run, so none stays marked ignored.
  if (options.ignored_mode != IgnoredMode::skip) descriptor.ignore = false;
}

std::vector<std::size_t> shuffle_order(std::uint64_t seed, const std::vector<TestCase>& checks) {
  const std::size_t n = checks.size();
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  // For an empty list the identity order is the answer, and no hash is computed.
  if (n == 0) return order;
  const std::uint64_t hash = names_hash(checks);
  // Each step's hash becomes the next state, so every draw depends on the seed, the names and all
  // earlier draws.
  std::uint64_t state = seed;
  for (std::size_t i = 0; i < n; ++i) {
    std::string block;
    append_u64(block, state);
    append_u64(block, hash);
    state = siphash13(block);
    // j lies in [i, n), so position i takes one of the cases not yet placed. n - i is at least 1
    // inside the loop. Example: n = 3, i = 1 gives j = 1 + state % 2.
    const std::size_t j = i + static_cast<std::size_t>(state % (n - i));
    std::swap(order[i], order[j]);
  }
  return order;
}

RUNNER_END_NAMESPACE
