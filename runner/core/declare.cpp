#include "runner/declare.h"

#include <algorithm>
#include <cstring>

#include "runner/embed.h"

RUNNER_BEGIN_NAMESPACE
namespace {

std::vector<TestCase>& declared() {
  static std::vector<TestCase> cases;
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

void declare(const char* name, TestBody body, const char* file, std::size_t line,
             std::initializer_list<Attribute> attributes) {
  CaseDescriptor d;
  d.name = name;
  d.source_file = file;
  d.start_line = line;
  d.start_column = 1;  // the preprocessor knows lines, not columns
  d.end_line = line;
  d.end_column = 1 + std::strlen(name);
  d.kind = TestKind::unit;
  for (const Attribute& attribute : attributes) apply(d, attribute);
  declared().push_back(TestCase{d, std::move(body), nullptr});
}

}  // namespace

detail::Registration::Registration(const char* name, CheckFunction check, const char* file,
                                   std::size_t line, std::initializer_list<Attribute> attributes) {
  declare(name, TestBody::check(check), file, line, attributes);
}

detail::Registration::Registration(const char* name, BenchFunction bench, const char* file,
                                   std::size_t line, std::initializer_list<Attribute> attributes) {
  declare(name, TestBody::bench(bench), file, line, attributes);
}

std::vector<TestCase> declared_tests() {
  // Declarations from several files arrive in an unspecified order; the registry is by name.
  std::vector<TestCase> cases = declared();
  std::stable_sort(cases.begin(), cases.end(), [](const TestCase& a, const TestCase& b) {
    return a.descriptor.name < b.descriptor.name;
  });
  return cases;
}

RUNNER_END_NAMESPACE
