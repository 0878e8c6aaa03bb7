#pragma once

#include <string>
#include <string_view>

#include "core/io_error.h"
#include "report/terminfo/terminal_description.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// Reads a compiled terminal description (both the 16-bit and the 32-bit number form) from the
// file at `path`, through an 8192-byte buffer. Malformed contents give an error of kind
// "invalid_data" (or "unexpected_eof" when the file ends early), never a read out of bounds.
// The file is opened without blocking; anything but a regular file is refused unread.
IoValue<TerminalDescription> read_terminal_description(const std::string& path);

// The same reading applied to bytes already in memory.
IoValue<TerminalDescription> parse_terminal_description(std::string_view bytes);

RUNNER_END_NAMESPACE
