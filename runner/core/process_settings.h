#pragma once

#include <cstddef>

#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// How much of the stack a panic report shows. `none`: nothing at all; `off`: only the one-time
// hint how to get a backtrace; `brief`: the frames of the check itself; `full`: every frame.
enum class BacktraceStyle { none, off, brief, full };

// Stack of a check thread when TEST_MIN_STACK does not say otherwise.
inline constexpr std::size_t kDefaultCheckStackSize = 2u << 20;

// The settings that hold for the whole process rather than one run: panics may be reported
// before any run exists, and every check thread of the process gets the same stack.
struct ProcessSettings {
  BacktraceStyle backtrace = BacktraceStyle::off;
  std::size_t check_stack_size = kDefaultCheckStackSize;
  // TEST_BREAK_ON_FAILURE: the first failure stops in an attached debugger.
  bool break_on_failure = false;
};

// Installs the settings read from the environment when the command line is read. The first
// call wins: what a process reported or started with stays in force.
void set_process_settings(const ProcessSettings& settings);

// The installed settings; the defaults until set_process_settings() ran.
ProcessSettings process_settings();

RUNNER_END_NAMESPACE
