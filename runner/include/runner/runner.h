#pragma once

// Everything a suite needs: declaring checks, assertions and panics, captured printing, entry.
#include "runner/assert.h"
#include "runner/bench.h"
#include "runner/declare.h"
#include "runner/main.h"
#include "runner/panic.h"
#include "runner/print.h"
#include "runner/suite.h"
#include "runner/test_case.h"
