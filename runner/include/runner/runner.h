#pragma once

// What a suite needs: declaring checks and their attributes, fixtures, tables and types, assertions, panics, benchmarks and
// captured printing. A program that embeds the runner (its own main, checks made at run time)
// also includes runner/embed.h.
#include "runner/assert.h"
#include "runner/bench.h"
#include "runner/check_result.h"
#include "runner/context.h"
#include "runner/death_test.h"
#include "runner/declare.h"
#include "runner/matchers.h"
#include "runner/panic.h"
#include "runner/print.h"
#include "runner/section.h"
#include "runner/run_hooks.h"
#include "runner/skip.h"
#include "runner/suite.h"
#include "runner/version.h"
