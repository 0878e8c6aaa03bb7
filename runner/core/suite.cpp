#include <cxxabi.h>

#include "core/panic.h"
#include "core/panic_hook.h"
#include "runner/skip.h"
#include "runner/suite.h"

RUNNER_BEGIN_NAMESPACE
namespace {

// Within a handler, after the check has already failed: a runner panic has written its report;
// anything else is reported now. Either way the first failure stays the check's failure.
void report_later_failure() {
  try {
    throw;
  } catch (const detail::SkipRequest&) {
  } catch (...) {
    (void)detail::take_escaped_panic(kUnknownLocation);
  }
}

void destroy_quietly(const detail::FixtureOps& ops, void* check) {
  try {
    ops.destroy(check);
  } catch (...) {
  }
}

// After a body that passed or skipped: a failure of TearDown is the check's failure.
void tear_down_and_destroy(const detail::FixtureOps& ops, void* check) {
  if (ops.tear_down != nullptr) {
    try {
      ops.tear_down(check);
    } catch (...) {
      destroy_quietly(ops, check);
      throw;
    }
  }
  ops.destroy(check);
}

}  // namespace

void detail::run_fixture_check(const FixtureOps& ops) {
  void* check = ops.make();  // a panic here fails the check; there is nothing to destroy
  try {
    // A SetUp that fails ends the check before the body; TearDown still runs.
    if (ops.set_up != nullptr) ops.set_up(check);
    ops.body(check);
  } catch (abi::__forced_unwind&) {
    destroy_quietly(ops, check);
    throw;  // thread cancellation must pass
  } catch (const SkipRequest&) {
    tear_down_and_destroy(ops, check);
    throw;
  } catch (...) {
    // The body's panic is the check's failure. A panic of TearDown or the destructor after it
    // is reported too, but does not replace the first.
    if (ops.tear_down != nullptr) {
      try {
        ops.tear_down(check);
      } catch (abi::__forced_unwind&) {
        destroy_quietly(ops, check);
        throw;
      } catch (...) {
        report_later_failure();
      }
    }
    destroy_quietly(ops, check);
    throw;
  }
  tear_down_and_destroy(ops, check);
}

RUNNER_END_NAMESPACE
