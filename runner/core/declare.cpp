#include "runner/declare.h"

#include <algorithm>
#include <string>
#include <tuple>

#include "core/declared.h"
#include "core/scope_name.h"
#include "runner/embed.h"

RUNNER_BEGIN_NAMESPACE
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

void apply(CaseDescriptor& d, const Attribute& attribute) {
  switch (attribute.what) {
    case Attribute::What::ignore:
      d.ignore = true;
      break;
    case Attribute::What::ignore_because:
      d.ignore = true;
      d.ignore_message = attribute.text;
      break;
    case Attribute::What::should_panic:
      d.panic_expectation = PanicExpectation::any();
      break;
    case Attribute::What::should_panic_with:
      d.panic_expectation = PanicExpectation::containing(attribute.text);
      break;
    case Attribute::What::kind:
      d.kind = attribute.kind;
      break;
  }
}

void declare(const std::type_info& scope, const char* name, TestBody body, const char* file,
             std::size_t line, std::initializer_list<Attribute> attributes) {
  CaseDescriptor d = declared_descriptor(name, file, line);
  for (const Attribute& attribute : attributes) apply(d, attribute);
  std::string full_name = scope_from_type_name(scope.name()) + name;
  declare_generated(make_dynamic_case(full_name, std::move(body), d), full_name, 0);
}

}  // namespace

CaseDescriptor declared_descriptor(std::string_view name, const char* file, std::size_t line) {
  CaseDescriptor d;
  d.source_file = file;
  d.start_line = line;
  d.start_column = 1;  // the preprocessor knows lines, not columns
  d.end_line = line;
  d.end_column = 1 + name.size();
  d.kind = TestKind::unit;
  return d;
}

void declare_generated(TestCase test_case, std::string group, std::size_t position) {
  declared().push_back({std::move(test_case), std::move(group), position});
}

detail::Registration::Registration(const std::type_info& scope, const char* name,
                                   CheckFunction check, const char* file, std::size_t line,
                                   std::initializer_list<Attribute> attributes) {
  declare(scope, name, TestBody::check(check), file, line, attributes);
}

detail::Registration::Registration(const std::type_info& scope, const char* name,
                                   BenchFunction bench, const char* file, std::size_t line,
                                   std::initializer_list<Attribute> attributes) {
  declare(scope, name, TestBody::bench(bench), file, line, attributes);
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

RUNNER_END_NAMESPACE
