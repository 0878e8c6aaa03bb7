#include <cctype>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/generated_cases.h"
#include "core/scope_name.h"
#include "core/declared.h"
#include "runner/declare.h"

RUNNER_BEGIN_NAMESPACE
namespace {

// A printed form longer than this makes a name hard to read and to type; the index serves.
constexpr std::size_t kLongestPrintedName = 32;

bool usable_as_name(const std::string& printed) {
  // "::" would move the split between check name and case name in the JUnit report.
  return !printed.empty() && printed.size() <= kLongestPrintedName &&
         printed.find("::") == std::string::npos;
}

}  // namespace

std::vector<std::string> case_names(std::span<const detail::CaseNaming> cases) {
  // How many cases could take each name; a printed form is used only when it is the only one.
  std::map<std::string, std::size_t> claims;
  for (const detail::CaseNaming& c : cases) {
    if (c.labelled) ++claims[c.label];
    else if (!c.printed.empty()) ++claims[c.printed];
  }
  std::vector<bool> by_index(cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const detail::CaseNaming& c = cases[i];
    by_index[i] = !c.labelled && !(usable_as_name(c.printed) && claims[c.printed] == 1);
  }
  // A case named by its index takes that number from a case whose printed form is the same
  // number ({1, 1, 0}: the two ones are 0 and 1, so the zero is 2); repeat until nothing moves.
  for (bool moved = true; moved;) {
    moved = false;
    for (std::size_t i = 0; i < cases.size(); ++i) {
      if (!by_index[i]) continue;
      for (std::size_t j = 0; j < cases.size(); ++j) {
        if (!by_index[j] && !cases[j].labelled && cases[j].printed == std::to_string(i)) {
          by_index[j] = true;
          moved = true;
        }
      }
    }
  }
  std::vector<std::string> names;
  names.reserve(cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    if (cases[i].labelled) names.push_back(cases[i].label);
    else if (by_index[i]) names.push_back(std::to_string(i));
    else names.push_back(cases[i].printed);
  }
  return names;
}

std::vector<std::string> split_type_list(std::string_view written) {
  std::vector<std::string> types;
  std::string current;
  // Open brackets; a '<' or '>' inside parentheses is a comparison, not a bracket.
  std::string open;
  auto finish = [&] {
    while (!current.empty() && current.back() == ' ') current.pop_back();
    types.push_back(current);
    current.clear();
  };
  for (char c : written) {
    const bool in_parentheses = !open.empty() && open.back() == '(';
    if (c == '(' || c == '[' || c == '{' || (c == '<' && !in_parentheses)) open.push_back(c);
    if ((c == ')' || c == ']' || c == '}' || (c == '>' && !in_parentheses)) && !open.empty()) {
      open.pop_back();
    }
    if (c == ',' && open.empty()) {
      finish();
      continue;
    }
    if (c == ' ' && current.empty()) continue;
    if (c == ':' && !current.empty() && current.back() == ':') {
      // A qualifier: "std::vector<std::string>" is named "vector<string>", so that the last "::"
      // of a case's full name still comes before the case.
      current.pop_back();
      while (!current.empty() && (std::isalnum(static_cast<unsigned char>(current.back())) ||
                                  current.back() == '_')) {
        current.pop_back();
      }
      continue;
    }
    current.push_back(c);
  }
  if (!current.empty() || !types.empty()) finish();
  return types;
}

namespace {

// Registers `scope + name + "::" + case_names[i]` for each body, in order.
void declare_cases(const std::type_info& scope, const char* name, const char* file,
                   std::size_t line, const std::vector<std::string>& case_names,
                   std::vector<TestBody> bodies, std::initializer_list<Attribute> attributes) {
  const std::string group = scope_from_type_name(scope.name()) + name;
  CaseDescriptor d = declared_descriptor(name, file, line);
  apply_attributes(d, attributes);
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    declare_generated(
        make_dynamic_case(group + "::" + case_names[i], std::move(bodies[i]), d), group, i);
  }
}

}  // namespace

void detail::declare_table(const std::type_info& scope, const char* name, const char* file,
                           std::size_t line, std::span<const CaseNaming> naming,
                           TableCases cases, std::initializer_list<Attribute> attributes) {
  // The cases live as long as any check made from them.
  std::shared_ptr<void> table(cases.cases, cases.destroy);
  std::vector<TestBody> checks;
  checks.reserve(naming.size());
  for (std::size_t i = 0; i < naming.size(); ++i) {
    checks.push_back(TestBody::dynamic_check([table, run = cases.run, i] {
      run(table.get(), i);
      return CheckResult::success();
    }));
  }
  declare_cases(scope, name, file, line, case_names(naming), std::move(checks), attributes);
}

void detail::declare_typed(const std::type_info& scope, const char* name,
                           const char* written_types, const char* file, std::size_t line,
                           std::span<const CheckFunction> bodies,
                           std::initializer_list<Attribute> attributes) {
  std::vector<std::string> names = split_type_list(written_types);
  if (names.size() != bodies.size()) {
    // The list did not split as the compiler saw it (a macro in it, say): name cases by index.
    names.clear();
    for (std::size_t i = 0; i < bodies.size(); ++i) names.push_back(std::to_string(i));
  }
  std::vector<TestBody> checks;
  checks.reserve(bodies.size());
  for (CheckFunction body : bodies) checks.push_back(TestBody::check(body));
  declare_cases(scope, name, file, line, names, std::move(checks), attributes);
}

RUNNER_END_NAMESPACE
