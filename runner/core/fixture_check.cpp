#include <cxxabi.h>

#include "runner/suite.h"

RUNNER_BEGIN_NAMESPACE

void detail::run_fixture_check(const FixtureOps& ops) {
  void* check = ops.make();  // a panic here fails the check; there is nothing to destroy
  try {
    ops.body(check);
  } catch (abi::__forced_unwind&) {
    try {
      ops.destroy(check);
    } catch (...) {
    }
    throw;  // thread cancellation must pass
  } catch (...) {
    // The body's panic is the check's failure. A panic of the destructor after it has written
    // its own report already; it does not replace the first.
    try {
      ops.destroy(check);
    } catch (...) {
    }
    throw;
  }
  ops.destroy(check);
}

RUNNER_END_NAMESPACE
