#include "core/listeners.h"

#include <algorithm>
#include <string_view>

RUNNER_BEGIN_NAMESPACE
namespace {

// Filled by static initialisers, before main; read only after.
std::vector<ListenerType>& registered() {
  static std::vector<ListenerType> types;
  return types;
}

}  // namespace

detail::ListenerRegistration::ListenerRegistration(const char* name,
                                                   std::unique_ptr<Listener> (*make)()) {
  registered().push_back(ListenerType{name, make});
}

std::vector<ListenerType> listener_types() {
  std::vector<ListenerType> types = registered();
  // The order of static initialisers across files is not defined; names are.
  std::stable_sort(types.begin(), types.end(), [](const ListenerType& a, const ListenerType& b) {
    return std::string_view(a.name) < std::string_view(b.name);
  });
  return types;
}

RUNNER_END_NAMESPACE
