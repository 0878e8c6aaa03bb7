#pragma once

// Embedding the runner in a program of one's own: the entry points, the settings a program may
// impose, and checks made at run time (the full descriptor lives in runner/test_case.h).

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "runner/test_case.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// Settings a program may impose over the command line.
struct PresetOptions {
  bool show_output = false;
};

// Runtime start-up: reopens closed standard descriptors on /dev/null, ignores SIGPIPE, installs
// stack-overflow reporting, records the arguments and calls `harness_main`. Returns the exit
// status: 0 when it returns normally, 101 when a panic escaped it.
int start(int argc, char** argv, void (*harness_main)());

// Static entry: takes the recorded arguments and a constant registry of static cases.
void test_main_static(std::span<const TestCase* const> registry);

// Runner main entry: parses `args`, then shows help, lists or runs `cases`. Ends the process with
// status 101 on an error or a failed run; returns normally otherwise.
void test_main(const std::vector<std::string>& args, std::vector<TestCase> cases,
               std::optional<PresetOptions> preset);

// Every case declared with RUNNER_TEST / RUNNER_BENCH in this program, sorted by name.
std::vector<TestCase> declared_tests();

// start() followed by a run of every RUNNER_TEST / RUNNER_BENCH of the program.
int run_declared_tests(int argc, char** argv);

RUNNER_END_NAMESPACE
