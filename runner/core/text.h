#pragma once

#include <string>
#include <optional>
#include <string_view>

#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// Decodes UTF-8, replacing each maximal invalid subpart with U+FFFD.
std::string utf8_lossy(std::string_view bytes);

bool is_valid_utf8(std::string_view bytes);

// Length of the valid UTF-8 sequence at the start of `bytes`, or 0 when it starts with an
// invalid one.
std::size_t utf8_sequence_length(std::string_view bytes);

// Reads an environment setting; absent when unset or not valid UTF-8.
std::optional<std::string> env_text(const char* name);

RUNNER_END_NAMESPACE
