#include "core/run_hooks.h"

#include <algorithm>
#include <string_view>

RUNNER_BEGIN_NAMESPACE
namespace {

// Filled by static initialisers, before main; read only after.
std::vector<RunHook>& registered() {
  static std::vector<RunHook> hooks;
  return hooks;
}

}  // namespace

detail::RunHookRegistration::RunHookRegistration(RunHookKind kind, const char* name, void (*body)(),
                                                 const char* file, std::size_t line) {
  registered().push_back(RunHook{kind, name, body, file, line});
}

std::vector<RunHook> run_hooks(detail::RunHookKind kind) {
  std::vector<RunHook> hooks;
  for (const RunHook& hook : registered()) {
    if (hook.kind == kind) hooks.push_back(hook);
  }
  // The order of static initialisers across files is not defined; names are.
  std::stable_sort(hooks.begin(), hooks.end(), [](const RunHook& a, const RunHook& b) {
    return std::string_view(a.name) < std::string_view(b.name);
  });
  if (kind == detail::RunHookKind::after_all) std::reverse(hooks.begin(), hooks.end());
  return hooks;
}

RUNNER_END_NAMESPACE
