#pragma once

#include <signal.h>

#include <cstddef>
#include <string_view>

#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// What a fatal signal's handler knows about the fault: the signal, what the kernel said of it
// and the interrupted thread's registers.
struct FaultSite {
  int signal = 0;
  const siginfo_t* info = nullptr;
  const void* context = nullptr;  // the handler's ucontext_t, or null
  bool stack_overflow = false;
};

// Writes the lines that follow a crash report's first line and say where the fault happened
// ("  at FILE:LINE in FUNCTION", the faulting address, a backtrace where asked for) into `out`;
// returns how many bytes. Set by the layer that reads debug information; must be safe in a
// signal handler and write whole lines.
using FaultSiteWriter = std::size_t (*)(const FaultSite& site, char* out, std::size_t capacity);
void set_fault_site_writer(FaultSiteWriter writer);

// The lines for `site`, in a buffer kept for the one thread that reports the process's end;
// empty without a writer. Safe in a signal handler; only for the owner of the last report.
std::string_view describe_fault_site(const FaultSite& site);

RUNNER_END_NAMESPACE
