/*
 * Covers select_cases, TestBody::as_check, siphash13 and shuffle_order. The selection tests build
 * fresh passing cases from names and descriptor attributes. They compare the selected names
 * against tables, and for the ignored modes also the ignore flags. The hash and shuffle tests pin
 * exact outputs: the hash of empty and 16-byte inputs, the byte layout of the names hash, and the
 * orders shuffle_order gives for given seeds. They also check that these orders repeat across
 * calls and change with each name and with its alignment kind.
 */
#include "cli/selection.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/siphash.h"

namespace runner {
namespace {

// The two names share "attack_height" and "ace", but only one contains "label" and only one
// contains "enum", so substring filters can pick one or both.
constexpr const char* kLabel = "attack_height_label_table_matches_ace";
constexpr const char* kEnum = "attack_height_matches_ace_enum";

// Every case is a passing dynamic check; the attributes supply the ignore mark, the panic
// expectation or the alignment.
TestCase make_case(const char* name, CaseDescriptor attributes = {}) {
  return make_dynamic_case(name, TestBody::check([] { return CheckResult::success(); }),
                           attributes);
}

std::vector<std::string> names_of(const std::vector<TestCase>& cases) {
  std::vector<std::string> names;
  for (const TestCase& c : cases) names.emplace_back(c.descriptor.name);
  return names;
}

struct SelectionCase {
  const char* what;
  RunOptions options;
  std::vector<std::string> expected;
};

TEST(SelectCases, FiltersAndSkipPatternsOverTheParityChecks) {
  // Starts from default options and applies one edit, so each row differs from the defaults only
  // in the fields it sets.
  auto with = [](auto change) {
    RunOptions options;
    change(options);
    return options;
  };
  // Filters match substrings, case-sensitively. A case is kept if any filter matches, and it
  // appears once, in registry order. exact turns matching into whole-name equality for filters and
  // skips alike. An empty filter keeps everything, and an empty skip removes everything.
  const SelectionCase table[] = {
      {"no filters", {}, {kLabel, kEnum}},
      {"common part", with([](RunOptions& o) { o.filters = {"ace"}; }), {kLabel, kEnum}},
      {"one name part", with([](RunOptions& o) { o.filters = {"enum"}; }), {kEnum}},
      {"no match", with([](RunOptions& o) { o.filters = {"zzz"}; }), {}},
      {"union in registry order",
       with([](RunOptions& o) {
         o.filters = {"enum", "label"};
       }),
       {kLabel, kEnum}},
      {"each case once",
       with([](RunOptions& o) {
         o.filters = {"ace", "attack"};
       }),
       {kLabel, kEnum}},
      {"case matters", with([](RunOptions& o) { o.filters = {"ACE"}; }), {}},
      {"empty filter", with([](RunOptions& o) { o.filters = {""}; }), {kLabel, kEnum}},
      {"exact prefix",
       with([](RunOptions& o) {
         o.filters = {"attack_height"};
         o.exact = true;
       }),
       {}},
      {"exact full name",
       with([](RunOptions& o) {
         o.filters = {kEnum};
         o.exact = true;
       }),
       {kEnum}},
      {"skip everything", with([](RunOptions& o) { o.skip = {"ace"}; }), {}},
      {"filter and skip",
       with([](RunOptions& o) {
         o.filters = {"ace"};
         o.skip = {"enum"};
       }),
       {kLabel}},
      {"empty skip", with([](RunOptions& o) { o.skip = {""}; }), {}},
      {"exact skip part",
       with([](RunOptions& o) {
         o.skip = {"enum"};
         o.exact = true;
       }),
       {kLabel, kEnum}},
      {"exact skip full name",
       with([](RunOptions& o) {
         o.skip = {kEnum};
         o.exact = true;
       }),
       {kLabel}},
      {"ignored only", with([](RunOptions& o) { o.ignored_mode = IgnoredMode::only; }), {}},
      {"include ignored",
       with([](RunOptions& o) { o.ignored_mode = IgnoredMode::include; }),
       {kLabel, kEnum}},
  };
  for (const SelectionCase& c : table) {
    // The cases are rebuilt for every row, so each row starts from the same two undecorated cases.
    std::vector<TestCase> cases{make_case(kLabel), make_case(kEnum)};
    EXPECT_EQ(names_of(select_cases(c.options, cases)), c.expected) << c.what;
  }
}

TEST(SelectCases, IgnoredModesAndExpectedPanics) {
  struct ModeCase {
    const char* what;
    IgnoredMode mode;
    bool exclude_should_panic;
    std::vector<std::string> expected;
    std::vector<bool> ignore_flags;
  };
  // skip keeps ignored cases with their mark; include keeps all cases and clears the marks; only
  // keeps the marked cases and clears their marks. exclude_should_panic drops any case with a
  // panic expectation, and it applies together with only, so b_ignored alone remains in the last
  // row.
  const ModeCase table[] = {
      {"skip keeps marks",
       IgnoredMode::skip,
       false,
       {"a", "b_ignored", "c_panics", "d_both"},
       {false, true, false, true}},
      {"include clears marks",
       IgnoredMode::include,
       false,
       {"a", "b_ignored", "c_panics", "d_both"},
       {false, false, false, false}},
      {"only keeps marked, cleared",
       IgnoredMode::only,
       false,
       {"b_ignored", "d_both"},
       {false, false}},
      {"exclude should panic", IgnoredMode::skip, true, {"a", "b_ignored"}, {false, true}},
      {"exclude then only", IgnoredMode::only, true, {"b_ignored"}, {false}},
  };
  for (const ModeCase& c : table) {
    CaseDescriptor ignored;
    ignored.ignore = true;
    CaseDescriptor panics;
    panics.panic_expectation = PanicExpectation::containing("boom");
    // d_both copies the ignore mark and adds an any-message panic expectation, so both the ignored
    // rules and the panic exclusion apply to it.
    CaseDescriptor both = ignored;
    both.panic_expectation = PanicExpectation::any();
    std::vector<TestCase> cases{make_case("a"), make_case("b_ignored", ignored),
                                make_case("c_panics", panics), make_case("d_both", both)};
    RunOptions options;
    options.ignored_mode = c.mode;
    options.exclude_should_panic = c.exclude_should_panic;
    std::vector<TestCase> selected = select_cases(options, cases);
    EXPECT_EQ(names_of(selected), c.expected) << c.what;
    std::vector<bool> flags;
    for (const TestCase& s : selected) flags.push_back(s.descriptor.ignore);
    EXPECT_EQ(flags, c.ignore_flags) << c.what;
  }
}

TEST(TestBodyAsCheck, ConvertsOnlyBenchmarkBodies) {
  auto bench = [](Bencher&) { return CheckResult::success(); };
  std::vector<TestCase> cases{
      make_case("check"),
      {CaseDescriptor{"static_bench"}, TestBody::bench(+bench), nullptr},
      make_dynamic_case("dynamic_bench", TestBody::dynamic_bench(bench)),
      make_dynamic_case("dynamic_check",
                        TestBody::dynamic_check([] { return CheckResult::success(); })),
  };
  // A copy is converted so the original list stays available for the name comparison. Checks keep
  // their kind, benchmark bodies become converted kinds that still tell static from dynamic, and
  // every result reports as a test.
  std::vector<TestCase> converted = cases;
  for (TestCase& test_case : converted) test_case.body = test_case.body.as_check();
  ASSERT_EQ(names_of(converted), names_of(cases));
  const TestBody::Kind expected[] = {
      TestBody::Kind::static_check, TestBody::Kind::converted_static_bench,
      TestBody::Kind::converted_dynamic_bench, TestBody::Kind::dynamic_check};
  for (std::size_t i = 0; i < converted.size(); ++i) {
    EXPECT_EQ(converted[i].body.kind(), expected[i]) << converted[i].descriptor.name;
    EXPECT_FALSE(converted[i].body.is_benchmark());
    EXPECT_EQ(kind_text(converted[i].body), "test");
  }
}

// Writes a and then b as eight little-endian bytes each, giving the 16-byte inputs used in
// KnownValues.
std::string le_bytes(std::uint64_t a, std::uint64_t b) {
  std::string bytes;
  for (std::uint64_t v : {a, b}) {
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  }
  return bytes;
}

TEST(SipHash13, KnownValues) {
  EXPECT_EQ(siphash13(""), 0xD1FBA762150C532Cull);
  // The first shuffle state of the parity checks for seeds 0 and 1: hashes of 16 bytes.
  EXPECT_EQ(siphash13(le_bytes(0, 0x887B6787BC04A03Cull)), 0xD0D99392D548611Cull);
  // The two inputs differ only in the first word, so the two hashes show that this word reaches
  // the result.
  EXPECT_EQ(siphash13(le_bytes(1, 0x887B6787BC04A03Cull)), 0x8931310BD9E55F63ull);
}

TEST(SipHash13, NamesHashOfTheParityChecks) {
  // The byte layout of the names hash, spelled out: count, then per name the marker 2, the
  // name, 0xFF and the alignment kind.
  std::string bytes;
  // Appends v as eight little-endian bytes, in the same way as le_bytes.
  auto u64 = [&](std::uint64_t v) {
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  };
  // The stream starts with the name count, here two.
  u64(2);
  for (const char* name : {kLabel, kEnum}) {
    u64(2);
    bytes += name;
    // A 0xFF byte follows each name's bytes, before its alignment word.
    bytes.push_back('\xff');
    u64(0);
  }
  // This value is the second word of both KnownValues inputs, which ties the names hash to the
  // shuffle state.
  EXPECT_EQ(siphash13(bytes), 0x887B6787BC04A03Cull);
}

// Gives every case the same alignment, asks shuffle_order for positions into the case vector, and
// maps those positions back to names.
std::vector<std::string> shuffled(std::uint64_t seed, std::vector<const char*> names,
                                  NameAlignment alignment = NameAlignment::none) {
  std::vector<TestCase> cases;
  for (const char* name : names) {
    CaseDescriptor attributes;
    attributes.alignment = alignment;
    cases.push_back(make_case(name, attributes));
  }
  std::vector<std::string> order;
  for (std::size_t position : shuffle_order(seed, cases)) {
    order.emplace_back(cases[position].descriptor.name);
  }
  return order;
}

TEST(ShuffleChecks, WorkedOrders) {
  struct OrderCase {
    std::uint64_t seed;
    std::vector<const char*> names;
    std::vector<std::string> expected;
  };
  // Seed 0 keeps the two long names in place and seed 1 swaps them; one case or none comes back
  // unchanged.
  const OrderCase table[] = {
      {0, {kLabel, kEnum}, {kLabel, kEnum}},
      {1, {kLabel, kEnum}, {kEnum, kLabel}},
      {0, {"a", "b", "c"}, {"c", "b", "a"}},
      {1, {"a", "b", "c"}, {"b", "c", "a"}},
      {2, {"a", "b", "c"}, {"b", "a", "c"}},
      {7, {"only"}, {"only"}},
      {7, {}, {}},
  };
  for (const OrderCase& c : table) {
    EXPECT_EQ(shuffled(c.seed, c.names), c.expected) << "seed " << c.seed;
    // The second identical call checks that the order depends only on the seed and the cases.
    EXPECT_EQ(shuffled(c.seed, c.names), c.expected) << "repeat, seed " << c.seed;
  }
}

TEST(ShuffleChecks, OrderDependsOnEveryNameAndItsAlignment) {
  // If the names hash left out the alignment kind or a name, these orders would agree for
  // every seed.
  bool alignment_matters = false;
  bool names_matter = false;
  // One differing seed out of 64 is enough, since a single seed could give equal orders by chance.
  for (std::uint64_t seed = 0; seed < 64; ++seed) {
    auto plain = shuffled(seed, {"a", "b", "c"});
    if (plain != shuffled(seed, {"a", "b", "c"}, NameAlignment::pad_right))
      alignment_matters = true;
    // After x is renamed back to c, equal positions would give equal lists, so any difference
    // comes from the name's effect on the order.
    auto renamed = shuffled(seed, {"a", "b", "x"});
    for (std::string& name : renamed) {
      if (name == "x") name = "c";
    }
    if (plain != renamed) names_matter = true;
  }
  EXPECT_TRUE(alignment_matters);
  EXPECT_TRUE(names_matter);
}

TEST(ShuffleOrder, AgreesWithShuffleChecks) {
  std::vector<TestCase> cases{make_case("a"), make_case("b"), make_case("c"), make_case("d")};
  // For each seed, positions from shuffle_order on cases with default attributes must give the
  // same names as the shuffled helper.
  for (std::uint64_t seed : {0u, 1u, 99u}) {
    std::vector<std::size_t> order = shuffle_order(seed, cases);
    std::vector<std::string> by_order;
    for (std::size_t position : order) by_order.emplace_back(cases[position].descriptor.name);
    EXPECT_EQ(by_order, shuffled(seed, {"a", "b", "c", "d"})) << "seed " << seed;
  }
}

}  // namespace
}  // namespace runner
