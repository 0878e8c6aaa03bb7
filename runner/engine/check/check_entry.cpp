#include "engine/check/check_entry.h"

#include <cxxabi.h>

#include "core/panic.h"
#include "core/sections.h"
#include "engine/context/check_context.h"
#include "runner/print.h"
#include "runner/skip.h"

RUNNER_BEGIN_NAMESPACE
namespace {

// Always inlined, so that its frame is the entry point's own and a brief backtrace stops there.
[[gnu::always_inline]] inline CheckResult run_body(const TestBody& body, Bencher& bencher) {
  switch (body.kind()) {
    case TestBody::Kind::static_check:
      return body.check_function()();
    case TestBody::Kind::dynamic_check:
      return (*body.dynamic_check_function())();
    case TestBody::Kind::static_bench:
    case TestBody::Kind::converted_static_bench:
      return body.bench_function()(bencher);
    case TestBody::Kind::dynamic_bench:
    case TestBody::Kind::converted_dynamic_bench:
      return (*body.dynamic_bench_function())(bencher);
  }
  return CheckResult::success();
}

}  // namespace

// Sections are tracked for the length of one check's passes, also when its thread is cancelled.
class SectionPasses {
 public:
  SectionPasses() { start_sections(); }
  ~SectionPasses() { end_sections(); }
  SectionPasses(const SectionPasses&) = delete;
  SectionPasses& operator=(const SectionPasses&) = delete;
};

// The forced unwind of pthread_exit and cancellation reaches its catch clause with no object
// behind the reference; the undefined-behaviour sanitizer's null check would stop there.
[[gnu::noinline]] __attribute__((no_sanitize("null"))) std::optional<PanicPayload> call_check_body(
    const TestBody& body, Bencher& bencher, SourceLocation declared_at) {
  SectionPasses passes;
  // One pass per leaf section (a single pass without sections); the first failure is the
  // check's, and a failed pass does not stop the others.
  std::optional<PanicPayload> first_failure;
  do {
    begin_section_pass();
    std::optional<PanicPayload> failure;
    try {
      CheckResult result = run_body(body, bencher);
      if (!result.ok()) {
        // The reason goes where a program's main would report an error it returns; the record
        // itself keeps only the outcome.
        if (!result.message().empty()) eprint("Error: " + result.message() + "\n");
        failure = PanicPayload::text(result.message());
      }
    } catch (abi::__forced_unwind&) {
      throw;  // thread cancellation must pass
    } catch (detail::SkipRequest& request) {
      // A skip ends the check, unless an earlier pass has already failed it.
      if (first_failure) return first_failure;
      // Only thrown on the body's thread, which holds the check's context.
      if (CheckContextHandle context = current_check_context()) {
        context->mark_skipped(std::move(request.reason));
      }
      return std::nullopt;
    } catch (...) {
      failure = detail::take_escaped_panic(declared_at);
    }
    if (failure && !first_failure) first_failure = std::move(failure);
  } while (another_section_pass());
  return first_failure;
}

RUNNER_END_NAMESPACE
