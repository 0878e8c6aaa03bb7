#include "runner/declare.h"

#include <algorithm>

RUNNER_BEGIN_NAMESPACE
namespace {

std::vector<TestCase>& declared() {
  static std::vector<TestCase> cases;
  return cases;
}

}  // namespace

void detail::declare(TestCase test_case) { declared().push_back(std::move(test_case)); }

std::vector<TestCase> declared_tests() {
  // Declarations from several files arrive in an unspecified order; the registry is by name.
  std::vector<TestCase> cases = declared();
  std::stable_sort(cases.begin(), cases.end(), [](const TestCase& a, const TestCase& b) {
    return a.descriptor.name < b.descriptor.name;
  });
  return cases;
}

RUNNER_END_NAMESPACE
