/*
 * Runs the attack-height parity checks and their helper steps with chosen inputs, catches the
 * runner's panic exception and compares its message and source position with fixed expectations. A
 * small helper turns a thrown PanicException into a plain value, so each test can assert on
 * message, file, line and column after the catch block has ended. The tests cover the
 * code-to-label mapping, both checks passing on real values, which wrong code the enum step
 * reports, the order of the label-table steps, and the descriptors the registry holds for the two
 * checks.
 */
#include "parity_checks.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "reference_model.h"
#include "registry.h"
#include "runner/panic.h"

namespace attack_height_parity {
namespace {

// A copy of a panic's payload message and location, kept as ordinary values so it outlives the
// caught exception.
struct Panic {
  std::string message;
  std::string file;
  std::uint32_t line = 0;
  std::uint32_t column = 0;
};

// Runs a step and returns its panic, if any.
std::optional<Panic> panic_of(const std::function<void()>& step) {
  // Only runner::PanicException is caught; any other exception leaves the helper and fails the
  // test through gtest.
  try {
    step();
  } catch (const runner::PanicException& e) {
    return Panic{e.payload().message(), e.location().file, e.location().line,
                 e.location().column};
  }
  return std::nullopt;
}

// Codes 1 to 3 have names; 0, 4 and the largest 32-bit value all give "Unknown", so both ends of
// the range are covered.
TEST(ExpectedLabel, MapsCodes) {
  const std::pair<std::uint32_t, std::string_view> cases[] = {
      {1, "High"}, {2, "Medium"}, {3, "Low"}, {0, "Unknown"}, {4, "Unknown"},
      {4294967295u, "Unknown"}};
  for (auto [code, label] : cases) EXPECT_EQ(expected_label(code), label) << code;
}

// An empty optional converts to false, so each line asserts that the check ran without panicking.
TEST(ParityChecks, PassAgainstTheLibrary) {
  EXPECT_FALSE(panic_of(attack_height_matches_ace_enum));
  EXPECT_FALSE(panic_of(attack_height_label_table_matches_ace));
}

TEST(ParityChecks, EnumStepsReportTheFirstWrongCode) {
  struct Case {
    EnumCodes codes;
    std::string message;
    std::uint32_t line;
  };
  const Case cases[] = {
      {{0, 2, 3},
       "assertion `left == right` failed: AttackHeight::High\n  left: 0\n right: 1", 42},
      {{1, 4294967295u, 0},
       "assertion `left == right` failed: AttackHeight::Medium\n  left: 4294967295\n right: 2", 43},
      {{1, 2, 30}, "assertion `left == right` failed: AttackHeight::Low\n  left: 30\n right: 3", 48},
  };
  for (const auto& c : cases) {
    // The lambda captures the case by reference, which is valid because it runs inside panic_of
    // before the loop moves on.
    auto p = panic_of([&] { check_enum_codes(c.codes); });
    ASSERT_TRUE(p);
    EXPECT_EQ(p->message, c.message);
    EXPECT_EQ(p->file, "crates/quarnel-dat/tests/attack_height_parity");
    EXPECT_EQ(p->line, c.line);
    EXPECT_EQ(p->column, 5u);
  }
}

// Label functions that each differ from expected_label in one place: the letter case of code 1,
// every code, or code 4 only.
std::string_view lowercase_high(std::uint32_t code) {
  return code == 1 ? "high" : expected_label(code);
}
std::string_view everything_known(std::uint32_t) { return "High"; }
std::string_view four_is_known(std::uint32_t code) {
  return code == 4 ? "Low" : expected_label(code);
}

TEST(ParityChecks, LabelStepsRunInOrderWithTheirMessages) {
  struct Case {
    LabelFunction label_of;
    std::string message;
    std::uint32_t line;
    std::uint32_t column;
  };
  const Case cases[] = {
      // Differs only in letter case: the table step fails, computed label on the left.
      {lowercase_high,
       "assertion `left == right` failed: AttackHeight 1 expected to map to \"High\", got "
       "\"high\"\n  left: \"high\"\n right: \"High\"",
       69, 9},
      // Both the table entry for 2 and the code-0 step would fail: only the table step shows.
      {everything_known,
       "assertion `left == right` failed: AttackHeight 2 expected to map to \"Medium\", got "
       "\"High\"\n  left: \"High\"\n right: \"Medium\"",
       69, 9},
      {four_is_known,
       "assertion `left == right` failed: AttackHeight 4 (out-of-range)\n  left: \"Low\"\n right: "
       "\"Unknown\"",
       77, 5},
  };
  for (const auto& c : cases) {
    // The qualified name picks the namespace's label table, because the local array named cases
    // would otherwise hide it.
    auto p = panic_of([&] { check_label_table(attack_height_parity::cases, c.label_of); });
    ASSERT_TRUE(p);
    EXPECT_EQ(p->message, c.message);
    EXPECT_EQ(p->line, c.line);
    EXPECT_EQ(p->column, c.column);
  }
}

TEST(ParityChecks, CodeZeroStepAndDecimalCodes) {
  const std::array<LabelCase, 1> table{{{4294967295u, "Unknown"}}};
  auto p = panic_of([&] {
    check_label_table(table, [](std::uint32_t code) -> std::string_view {
      return code == 0 ? "Undef" : "Unknown";
    });
  });
  ASSERT_TRUE(p);
  EXPECT_EQ(p->message,
            "assertion `left == right` failed: AttackHeight 0 (Undef)\n  left: \"Undef\"\n right: "
            "\"Unknown\"");
  EXPECT_EQ(p->line, 76u);

  const std::array<LabelCase, 1> big{{{4294967295u, "High"}}};
  // A wrong expected label on the largest code shows that the code is printed in full decimal in
  // the message.
  auto q = panic_of([&] { check_label_table(big, expected_label); });
  ASSERT_TRUE(q);
  EXPECT_NE(q->message.find("AttackHeight 4294967295 expected to map to \"High\", got \"Unknown\""),
            std::string::npos);
}

// The label-table check sorts before the enum check by name. Each end column is 4 plus the name
// length: 4 + 37 = 41 for the label check and 4 + 30 = 34 for the enum check.
TEST(Registry, DescribesBothChecksInNameOrder) {
  ASSERT_EQ(registry.size(), 2u);
  const runner::CaseDescriptor& label = registry[0]->descriptor;
  const runner::CaseDescriptor& enumeration = registry[1]->descriptor;
  EXPECT_EQ(label.name, "attack_height_label_table_matches_ace");
  EXPECT_EQ(enumeration.name, "attack_height_matches_ace_enum");
  for (const auto* c : registry) {
    const auto& d = c->descriptor;
    EXPECT_FALSE(d.ignore);
    EXPECT_FALSE(d.ignore_message);
    EXPECT_EQ(d.source_file, "crates/quarnel-dat/tests/attack_height_parity");
    EXPECT_EQ(d.start_column, 4u);
    EXPECT_EQ(d.end_line, d.start_line);
    EXPECT_EQ(d.end_column, 4 + d.name.size());
    EXPECT_EQ(d.panic_expectation.kind, runner::PanicExpectation::Kind::none);
    EXPECT_FALSE(d.compile_fail);
    EXPECT_FALSE(d.no_run);
    EXPECT_EQ(d.kind, runner::TestKind::integration);
    EXPECT_EQ(c->body.kind(), runner::TestBody::Kind::static_check);
    // Calling the stored check function runs the real check, which must succeed here.
    EXPECT_TRUE(c->body.check_function()().ok());
  }
  EXPECT_EQ(label.start_line, 52u);
  EXPECT_EQ(label.end_column, 41u);
  EXPECT_EQ(enumeration.start_line, 40u);
  EXPECT_EQ(enumeration.end_column, 34u);
}

// Status 0 is the only success; any other status is reported with its number inside the message.
TEST(ResultFromStatus, ZeroIsSuccess) {
  EXPECT_TRUE(runner::result_from_status(0).ok());
  auto failure = runner::result_from_status(3);
  ASSERT_FALSE(failure.ok());
  EXPECT_EQ(failure.message(),
            "the test returned a termination value with a non-zero status code (3) which indicates "
            "a failure");
}

}  // namespace
}  // namespace attack_height_parity
