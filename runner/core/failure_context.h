#pragma once

#include <string>

#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// The calling thread's context lines as a failure report shows them: "context:\n" and one
// "  {line}\n" per line, outermost first; empty when there are none. While an escaped exception
// is being reported (see EscapedReport), the lines that its unwinding left behind.
std::string failure_context_text();

// Marks the report of an exception that has already left every context block on its way to a
// boundary.
class EscapedReport {
 public:
  EscapedReport();
  ~EscapedReport();
  EscapedReport(const EscapedReport&) = delete;
  EscapedReport& operator=(const EscapedReport&) = delete;
};

RUNNER_END_NAMESPACE
