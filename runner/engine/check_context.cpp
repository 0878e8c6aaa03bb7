#include "engine/check_context.h"

#include <utility>

namespace runner {
namespace {

thread_local CheckContextHandle context_slot;
// A plain pointer beside the owning handle: a signal handler may read it.
thread_local const CheckContext* context_view = nullptr;

}  // namespace

CheckContextHandle swap_check_context(CheckContextHandle context) {
  context_view = nullptr;
  CheckContextHandle previous = std::exchange(context_slot, std::move(context));
  context_view = context_slot.get();
  return previous;
}

CheckContextHandle current_check_context() {
  if (context_view == nullptr) return nullptr;
  return context_slot;
}

const CheckContext* check_context_of_this_thread() {
  return context_view;
}

}  // namespace runner
