#pragma once

#include "core/io_error.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

class ByteSink;

// Colour capabilities of the user's terminal (the terminal form of the console output).
class Terminal {
 public:
  virtual ~Terminal() = default;
  // Writes the sequence that selects foreground `colour`; false when it cannot be shown.
  virtual IoValue<bool> set_foreground(ByteSink& out, unsigned colour) = 0;
  // Writes the reset sequence; false when the terminal has none.
  virtual IoValue<bool> reset_attributes(ByteSink& out) = 0;
};

RUNNER_END_NAMESPACE
