/*
 * Compares the game-data library's attack-height codes with fixed expectations, and the reference
 * label table with the reference expected_label function. Failures go through the runner's
 * assertions, with a location pointing into the check source. The two check bodies only gather
 * inputs and pass them to check_enum_codes and check_label_table, which take those inputs as
 * parameters.
 */
#include "parity_checks.h"

#include <string>

#include "quarnel_dat/attack_height.h"
#include "runner/assert.h"

namespace attack_height_parity {
namespace {

// Failures point into the check source as the game-data workspace lays it out.
constexpr const char* kCheckSource = "crates/quarnel-dat/tests/attack_height_parity";

// Every location shares the one source file; only line and column differ per assertion.
constexpr runner::SourceLocation at(std::uint32_t line, std::uint32_t column) {
  return runner::SourceLocation{kCheckSource, line, column};
}

}  // namespace

EnumCodes library_codes() {
  using quarnel_dat::AttackHeight;
  return {quarnel_dat::to_code(AttackHeight::High), quarnel_dat::to_code(AttackHeight::Medium),
          quarnel_dat::to_code(AttackHeight::Low)};
}

void check_enum_codes(const EnumCodes& codes) {
  // The expected codes are 1, 2 and 3, the same numbers the reference table pairs with High,
  // Medium and Low.
  runner::assert_eq(codes.high, std::uint32_t{1}, "AttackHeight::High", at(42, 5));
  runner::assert_eq(codes.medium, std::uint32_t{2}, "AttackHeight::Medium", at(43, 5));
  runner::assert_eq(codes.low, std::uint32_t{3}, "AttackHeight::Low", at(48, 5));
}

void check_label_table(std::span<const LabelCase> table, LabelFunction label_of) {
  for (const LabelCase& entry : table) {
    std::string_view computed = label_of(entry.code);
    // The detailed message is built only on a mismatch, so a passing entry costs just the
    // comparison.
    if (computed != entry.label) {
      std::string message = "AttackHeight " + std::to_string(entry.code) + " expected to map to " +
                            runner::debug_form(entry.label) + ", got " +
                            runner::debug_form(computed);
      runner::assert_eq(computed, entry.label, message, at(69, 9));
    }
  }
  // Codes 0 and 4 sit just outside the 1..3 range, and both must map to "Unknown".
  runner::assert_eq(label_of(0), std::string_view("Unknown"), "AttackHeight 0 (Undef)", at(76, 5));
  runner::assert_eq(label_of(4), std::string_view("Unknown"), "AttackHeight 4 (out-of-range)",
                    at(77, 5));
}

void attack_height_matches_ace_enum() { check_enum_codes(library_codes()); }

void attack_height_label_table_matches_ace() { check_label_table(cases, expected_label); }

}  // namespace attack_height_parity
