/*
 * Wraps the two parity check functions as static test cases with source spans, and exposes them as
 * a two-entry registry. Each wrapper returns status 0's result once its check function comes back.
 */
#include "registry.h"

#include "parity_checks.h"

namespace attack_height_parity {
namespace {

constexpr std::string_view kSource = "crates/quarnel-dat/tests/attack_height_parity";

runner::CheckResult run_label_table_check() {
  attack_height_label_table_matches_ace();
  return runner::result_from_status(0);
}

runner::CheckResult run_enum_check() {
  attack_height_matches_ace_enum();
  return runner::result_from_status(0);
}

// The span covers the check's name on its definition line: it starts after "fn " in column 4.
constexpr runner::CaseDescriptor describe(std::string_view name, std::size_t line) {
  runner::CaseDescriptor d;
  d.name = name;
  d.source_file = kSource;
  d.start_line = line;
  d.start_column = 4;
  d.end_line = line;
  d.end_column = 4 + name.size();
  d.kind = runner::TestKind::integration;
  return d;
}

const runner::TestCase label_table_case{
    describe("attack_height_label_table_matches_ace", 52),
    runner::TestBody::check(&run_label_table_check), nullptr};

const runner::TestCase enum_case{describe("attack_height_matches_ace_enum", 40),
                                 runner::TestBody::check(&run_enum_check), nullptr};

}  // namespace

// The label-table case comes first because "attack_height_l..." sorts before "attack_height_m...".
const std::array<const runner::TestCase*, 2> registry{&label_table_case, &enum_case};

}  // namespace attack_height_parity
