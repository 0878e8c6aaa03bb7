#pragma once

#include <string>
#include <string_view>

#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// A JSON string literal, quotes included, for any bytes: invalid UTF-8 becomes U+FFFD first,
// then quote, backslash and every control byte (0x00-0x1F, 0x7F) are escaped.
std::string json_text(std::string_view bytes);

// Appends `bytes`, already valid UTF-8, with the escaping of json_text but without decoding.
void append_json_escaped(std::string& out, std::string_view text);

RUNNER_END_NAMESPACE
