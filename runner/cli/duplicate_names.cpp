/*
 * Finds the first name two test cases share by sorting pointers to their descriptors by name and
 * comparing neighbours, then builds a message naming where both were declared.
 */
#include "cli/duplicate_names.h"

#include <algorithm>

#include "runner/debug_form.h"

RUNNER_BEGIN_NAMESPACE
namespace {

std::string location(const CaseDescriptor& d) {
  if (d.source_file.empty()) return "made at run time";
  return std::string(d.source_file) + ":" + std::to_string(d.start_line);
}

}  // namespace

std::optional<std::string> duplicate_name_error(const std::vector<TestCase>& cases) {
  std::vector<const CaseDescriptor*> by_name;
  by_name.reserve(cases.size());
  for (const TestCase& c : cases) by_name.push_back(&c.descriptor);
  // Stable, so cases with equal names keep their order in `cases` and the message names the
  // earlier one first; a third copy of the same name is not mentioned.
  std::stable_sort(by_name.begin(), by_name.end(),
                   [](const CaseDescriptor* a, const CaseDescriptor* b) { return a->name < b->name; });
  for (std::size_t i = 1; i < by_name.size(); ++i) {
    if (by_name[i - 1]->name != by_name[i]->name) continue;
    return "two checks are named " + debug_text(by_name[i]->name) + ": " +
           location(*by_name[i - 1]) + " and " + location(*by_name[i]);
  }
  return std::nullopt;
}

RUNNER_END_NAMESPACE
