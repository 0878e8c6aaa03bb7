#include "runner/declare.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "core/declared.h"
#include "core/scope_name.h"
#include "runner/embed.h"

RUNNER_BEGIN_NAMESPACE
namespace {

// A case of a table or typed check, made whole when it is declared.
struct Declared {
  TestCase test_case;
  std::string group;  // the name the table or typed check was given
  std::size_t position = 0;
  std::uint32_t sequence = 0;  // among all declarations
};

// What few checks declare: an expected panic, a reason to be ignored.
struct RareAttributes {
  PanicExpectation panic_expectation;
  std::optional<std::string> ignore_message;
  std::span<const std::string_view> tags;
  std::optional<std::chrono::milliseconds> timeout;
};

// A check declared on its own, kept as little more than its name and function until the run
// asks for the cases: no body object, no storage of its own, and its name viewed where it
// already is unless namespaces had to be put in front of it.
struct DeclaredCheck {
  std::string_view name;  // with the namespaces it was declared in
  const char* file = nullptr;
  std::uint32_t line = 0;
  std::uint32_t sequence = 0;  // among all declarations
  std::uint32_t short_name_size = 0;
  bool bench = false;
  bool ignore = false;
  TestKind kind = TestKind::unit;
  union {
    CheckFunction check;
    BenchFunction measure;
  };
  const RareAttributes* rare = nullptr;  // in Registry::rare, when there are any
};

// Deques, so that entries never move and a large suite is never copied while it is declared.
struct Registry {
  std::deque<Declared> generated;
  std::deque<DeclaredCheck> checks;
  std::deque<std::string> scoped_names;
  std::deque<RareAttributes> rare;
  std::deque<std::string> tag_texts;
  std::deque<std::vector<std::string_view>> tag_lists;
  std::uint32_t declarations = 0;
};

// Never destroyed: the cases handed out view the names kept here, and a check left running
// may still read its name while the process ends.
Registry& registry() {
  static auto* entries = new Registry;
  return *entries;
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
    case Attribute::What::tags:
      if (d.tags.empty()) {
        d.tags = attribute.tags;
      } else {
        // Tags given twice add up.
        std::vector<std::string_view> all(d.tags.begin(), d.tags.end());
        all.insert(all.end(), attribute.tags.begin(), attribute.tags.end());
        d.tags = registry().tag_lists.emplace_back(std::move(all));
      }
      break;
    case Attribute::What::timeout:
      d.timeout = std::chrono::milliseconds(attribute.limit_ms);
      break;
  }
}

}  // namespace

void apply_attributes(CaseDescriptor& descriptor, std::initializer_list<Attribute> attributes) {
  for (const Attribute& attribute : attributes) apply(descriptor, attribute);
}

namespace {

template <class Function>
void declare(const std::string& scope_path, const char* name, Function function,
             const char* file, std::size_t line, std::initializer_list<Attribute> attributes) {
  CaseDescriptor d = declared_descriptor(name, file, line);
  apply_attributes(d, attributes);
  Registry& r = registry();
  DeclaredCheck check;
  if (scope_path.empty()) {
    check.name = name;
  } else {
    check.name = r.scoped_names.emplace_back(scope_path + name);
  }
  check.file = file;
  check.line = static_cast<std::uint32_t>(line);
  check.sequence = r.declarations++;
  check.short_name_size = static_cast<std::uint32_t>(std::string_view(name).size());
  if constexpr (std::is_same_v<Function, CheckFunction>) {
    check.check = function;
  } else {
    check.bench = true;
    check.measure = function;
  }
  check.ignore = d.ignore;
  check.kind = d.kind;
  if (d.ignore_message || d.panic_expectation.kind != PanicExpectation::Kind::none ||
      !d.tags.empty() || d.timeout) {
    RareAttributes& rare = r.rare.emplace_back();
    rare.panic_expectation = d.panic_expectation;
    rare.tags = d.tags;
    rare.timeout = d.timeout;
    if (d.ignore_message) rare.ignore_message.emplace(*d.ignore_message);
    check.rare = &rare;
  }
  r.checks.push_back(check);
}

TestCase expand(const DeclaredCheck& check) {
  TestCase test_case;
  CaseDescriptor& d = test_case.descriptor;
  d = declared_descriptor(check.name.substr(check.name.size() - check.short_name_size),
                          check.file, check.line);
  d.name = check.name;
  d.ignore = check.ignore;
  d.kind = check.kind;
  if (check.rare) {
    d.panic_expectation = check.rare->panic_expectation;
    if (check.rare->ignore_message) d.ignore_message = *check.rare->ignore_message;
    d.tags = check.rare->tags;
    d.timeout = check.rare->timeout;
  }
  test_case.body = check.bench ? TestBody::bench(check.measure) : TestBody::check(check.check);
  return test_case;
}

// Declarations from several files arrive in an unspecified order; the registry is by name,
// except that the cases of one table or typed check keep the order they were given in, and
// equal names keep the order they were declared in.
bool generated_before(const Declared& a, const Declared& b) {
  return std::tie(a.group, a.position, a.sequence) < std::tie(b.group, b.position, b.sequence);
}

bool check_before(const DeclaredCheck& a, const DeclaredCheck& b) {
  return std::tie(a.name, a.sequence) < std::tie(b.name, b.sequence);
}

// A check on its own counts as position 0 of its name.
bool check_before_generated(const DeclaredCheck& a, const Declared& b) {
  const std::size_t position = 0;
  const std::string_view group = b.group;
  return std::tie(a.name, position, a.sequence) < std::tie(group, b.position, b.sequence);
}

}  // namespace

std::span<const std::string_view> detail::keep_tags(std::initializer_list<std::string_view> tags) {
  Registry& r = registry();
  std::vector<std::string_view> kept;
  kept.reserve(tags.size());
  for (std::string_view tag : tags) kept.push_back(r.tag_texts.emplace_back(tag));
  return r.tag_lists.emplace_back(std::move(kept));
}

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
  Registry& r = registry();
  r.generated.push_back({std::move(test_case), std::move(group), position, r.declarations++});
}

detail::Registration::Registration(const std::type_info& scope, const char* name,
                                   CheckFunction check, const char* file, std::size_t line,
                                   std::initializer_list<Attribute> attributes) {
  declare(scope_from_type_name(scope.name()), name, check, file, line, attributes);
}

detail::Registration::Registration(const std::type_info& scope, const char* name,
                                   BenchFunction bench, const char* file, std::size_t line,
                                   std::initializer_list<Attribute> attributes) {
  declare(scope_from_type_name(scope.name()), name, bench, file, line, attributes);
}

detail::Registration::Registration(const char* scope_function, const char* name,
                                   CheckFunction check, const char* file, std::size_t line,
                                   std::initializer_list<Attribute> attributes) {
  declare(scope_from_function_name(scope_function), name, check, file, line, attributes);
}

detail::Registration::Registration(const char* scope_function, const char* name,
                                   BenchFunction bench, const char* file, std::size_t line,
                                   std::initializer_list<Attribute> attributes) {
  declare(scope_from_function_name(scope_function), name, bench, file, line, attributes);
}

std::vector<TestCase> declared_tests() {
  // Sorted where they are (no list of the whole suite beside them); sorting again finds them
  // in order.
  Registry& r = registry();
  std::sort(r.generated.begin(), r.generated.end(), generated_before);
  std::sort(r.checks.begin(), r.checks.end(), check_before);
  std::vector<TestCase> cases;
  cases.reserve(r.generated.size() + r.checks.size());
  auto generated = r.generated.begin();
  for (const DeclaredCheck& check : r.checks) {
    while (generated != r.generated.end() && !check_before_generated(check, *generated)) {
      cases.push_back(generated->test_case);
      ++generated;
    }
    cases.push_back(expand(check));
  }
  for (; generated != r.generated.end(); ++generated) cases.push_back(generated->test_case);
  return cases;
}

RUNNER_END_NAMESPACE
