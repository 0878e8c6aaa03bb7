#include "runner/declare.h"

#include <algorithm>
#include <tuple>

#include "core/scope_name.h"

namespace runner {
namespace {

struct Declared {
  TestCase test_case;
  std::string group;  // the check's own name, or the name a table or typed check was given
  std::size_t position = 0;
};

std::vector<Declared>& declared() {
  static std::vector<Declared> cases;
  return cases;
}

}  // namespace

std::string detail::scope_name(const std::type_info& scope) {
  return scope_from_type_name(scope.name());
}

void detail::declare(TestCase test_case) {
  std::string group(test_case.descriptor.name);
  declared().push_back({std::move(test_case), std::move(group), 0});
}

void detail::declare_generated(TestCase test_case, std::string group, std::size_t position) {
  declared().push_back({std::move(test_case), std::move(group), position});
}

std::vector<TestCase> declared_tests() {
  // Declarations from several files arrive in an unspecified order; the registry is by name,
  // except that the cases of one table or typed check keep the order they were given in.
  std::vector<const Declared*> order;
  order.reserve(declared().size());
  for (const Declared& d : declared()) order.push_back(&d);
  std::stable_sort(order.begin(), order.end(), [](const Declared* a, const Declared* b) {
    return std::tie(a->group, a->position) < std::tie(b->group, b->position);
  });
  std::vector<TestCase> cases;
  cases.reserve(order.size());
  for (const Declared* d : order) cases.push_back(d->test_case);
  return cases;
}

}  // namespace runner
