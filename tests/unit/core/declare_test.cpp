#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runner/embed.h"
#include "runner/runner.h"

// Checks declared in this test program only to be read back from the registry; nothing runs
// them.
namespace registry_probe {

int calls = 0;

// The reason is made at registration and gone afterwards: the registry keeps its own copy.
RUNNER_TEST(zeta_ignored, runner::ignore(std::string("made ") + "at registration"),
            runner::kind(runner::TestKind::integration)) {
  ++calls;
}

RUNNER_TEST(alpha_panics, runner::should_panic("overflow")) {
  ++calls;
}

RUNNER_BENCH(beta_measured) {
  b.iter([] {});
}

RUNNER_TEST_EACH(gamma_table, (int n), 2, 1) {
  calls += n;
}

}  // namespace registry_probe

namespace runner {
namespace {

std::vector<TestCase> probe_cases() {
  std::vector<TestCase> found;
  for (TestCase& c : declared_tests()) {
    if (c.descriptor.name.starts_with("registry_probe::")) found.push_back(std::move(c));
  }
  return found;
}

TEST(DeclaredChecks, ComeBackByNameWithTheirAttributesAndBodies) {
  const std::vector<TestCase> cases = probe_cases();
  std::vector<std::string> names;
  for (const TestCase& c : cases) names.emplace_back(c.descriptor.name);
  // By name; a table's cases keep the order they were given in.
  EXPECT_EQ(names, (std::vector<std::string>{
                       "registry_probe::alpha_panics", "registry_probe::beta_measured",
                       "registry_probe::gamma_table::2", "registry_probe::gamma_table::1",
                       "registry_probe::zeta_ignored"}));
  ASSERT_EQ(cases.size(), 5u);

  const CaseDescriptor& panics = cases[0].descriptor;
  EXPECT_EQ(panics.panic_expectation.kind, PanicExpectation::Kind::with_message);
  EXPECT_EQ(panics.panic_expectation.message, "overflow");
  EXPECT_FALSE(panics.ignore);
  EXPECT_EQ(panics.kind, TestKind::unit);
  EXPECT_TRUE(panics.source_file.ends_with("declare_test.cpp"));
  EXPECT_EQ(panics.start_column, 1u);
  EXPECT_EQ(panics.end_line, panics.start_line);
  EXPECT_EQ(panics.end_column, 1 + std::string_view("alpha_panics").size());
  EXPECT_EQ(cases[0].body.kind(), TestBody::Kind::static_check);

  EXPECT_EQ(cases[1].body.kind(), TestBody::Kind::static_bench);
  EXPECT_EQ(cases[1].descriptor.end_column, 1 + std::string_view("beta_measured").size());

  const CaseDescriptor& ignored = cases[4].descriptor;
  EXPECT_TRUE(ignored.ignore);
  ASSERT_TRUE(ignored.ignore_message.has_value());
  EXPECT_EQ(*ignored.ignore_message, "made at registration");
  EXPECT_EQ(ignored.kind, TestKind::integration);
  EXPECT_LT(ignored.start_line, panics.start_line);

  // The bodies are the declared functions.
  registry_probe::calls = 0;
  EXPECT_TRUE(cases[4].body.check_function()().ok());
  EXPECT_TRUE(cases[0].body.check_function()().ok());
  EXPECT_EQ(registry_probe::calls, 2);
}

// Each call hands out the whole registry again.
TEST(DeclaredChecks, EveryCallGivesTheSameCases) {
  const std::vector<TestCase> first = probe_cases();
  const std::vector<TestCase> second = probe_cases();
  ASSERT_EQ(first.size(), second.size());
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i].descriptor.name, second[i].descriptor.name);
    EXPECT_EQ(first[i].descriptor.start_line, second[i].descriptor.start_line);
  }
}

}  // namespace
}  // namespace runner
