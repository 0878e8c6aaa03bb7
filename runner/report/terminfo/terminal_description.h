#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// A terminal's capabilities as read from its compiled description. Only capabilities that are
// present appear in the maps; an empty string value is a present, empty capability.
struct TerminalDescription {
  std::vector<std::string> names;
  std::map<std::string, bool> flags;
  std::map<std::string, std::uint32_t> numbers;
  std::map<std::string, std::string> strings;
};

RUNNER_END_NAMESPACE
