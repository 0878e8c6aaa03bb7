#include "runner/skip.h"

#include "engine/context/check_context.h"
#include "runner/panic.h"

RUNNER_BEGIN_NAMESPACE

// Only the body's own thread can end the body; elsewhere the request would end a helper thread
// and be mistaken for a failure of it.
void skip(SourceLocation location) {
  skip(std::string_view(), location);
}

void skip(std::string_view reason, SourceLocation location) {
  const CheckContext* context = check_context_of_this_thread();
  if (context == nullptr || !context->on_body_thread()) {
    panic("runner::skip() called outside the thread that runs the check's body", location);
  }
  throw detail::SkipRequest{std::string(reason)};
}

RUNNER_END_NAMESPACE
