#pragma once

#include <optional>
#include <string>

#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// The settings that decide where terminal descriptions are searched for. Paths are kept as
// bytes, whatever their encoding.
struct TerminfoSearchEnvironment {
  std::optional<std::string> terminfo;       // TERMINFO
  std::optional<std::string> terminfo_dirs;  // TERMINFO_DIRS, only when valid UTF-8
  std::optional<std::string> home;           // HOME, or the user database's home directory

  static TerminfoSearchEnvironment from_process();
};

// Everything opening the terminal consults.
struct TerminalEnvironment {
  std::optional<std::string> term;     // TERM, only when valid UTF-8
  std::optional<std::string> msyscon;  // MSYSCON, only when valid UTF-8
  TerminfoSearchEnvironment search;

  static TerminalEnvironment from_process();
};

RUNNER_END_NAMESPACE
