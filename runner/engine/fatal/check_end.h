#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// How a check (or a thread it started) ended the process, or failed after its body had ended.
enum class CheckEndKind : std::uint8_t {
  crash = 1,           // a fatal signal: code is the signal
  exit = 2,            // exit(): code is the status asked for
  quick_exit = 3,      // quick_exit(): code is the status asked for
  stack_overflow = 4,  // the process aborts once this is reported
  late_failure = 5,    // a failure on a started thread after the check had ended; no end
  uncaught_panic = 6,  // std::terminate: the process aborts once this is reported
  sanitizer_report = 7,  // a sanitizer's report ends the process its own way
  crash_site = 8,        // where the crash of the record before happened; no end of its own
};

// How a check ended abruptly: the kind and its code.
struct AbruptEnd {
  CheckEndKind kind = CheckEndKind::crash;
  int code = 0;
};

// What follows "fatal error: test 'NAME' " in a report, without a line end: for example
// "crashed on a thread it started: SIGSEGV (invalid memory reference)". Written into `out`
// (128 bytes are enough); returns the length. Safe in a signal handler.
inline constexpr std::size_t kCheckEndTextSize = 128;
std::size_t describe_check_end(AbruptEnd end, bool started_thread,
                               char (&out)[kCheckEndTextSize]);
std::string check_end_text(AbruptEnd end, bool started_thread);

RUNNER_END_NAMESPACE
