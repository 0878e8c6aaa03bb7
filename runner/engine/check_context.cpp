#include "engine/check_context.h"

#include <utility>

RUNNER_BEGIN_NAMESPACE
namespace {

// A plain pointer beside the owning handle: a signal handler may read it.
thread_local const CheckContext* context_view = nullptr;

// Clears the pointer before the context can go away with the ending thread.
struct ContextSlot {
  CheckContextHandle handle;
  ~ContextSlot() { context_view = nullptr; }
};
thread_local ContextSlot context_slot;

}  // namespace

CheckContextHandle swap_check_context(CheckContextHandle context) {
  context_view = nullptr;
  CheckContextHandle previous = std::exchange(context_slot.handle, std::move(context));
  context_view = context_slot.handle.get();
  return previous;
}

CheckContextHandle current_check_context() {
  if (context_view == nullptr) return nullptr;
  return context_slot.handle;
}

const CheckContext* check_context_of_this_thread() {
  return context_view;
}

RUNNER_END_NAMESPACE
