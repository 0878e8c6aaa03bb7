#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// The bytes a parameterized capability expands to, or the text of the error that stopped it.
struct Expansion {
  std::string bytes;
  std::optional<std::string> error;

  bool ok() const { return !error.has_value(); }
};

// Longest expansion accepted. Real terminals need a few dozen bytes; a description could
// otherwise make every coloured word megabytes long.
inline constexpr std::size_t kMaxExpansionLength = 4096;

// Runs the capability's stack machine (numbers only) with up to nine parameters; parameters
// beyond the ninth are ignored and missing ones are 0. Every expansion starts from fresh
// variables, so nothing carries over between calls. An expansion longer than
// kMaxExpansionLength is an error.
Expansion expand_capability(std::string_view capability, std::span<const std::int32_t> parameters);

RUNNER_END_NAMESPACE
