#pragma once

#include <string>
#include <string_view>

#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// Any bytes as UTF-8 that XML 1.0 accepts: invalid sequences, the control characters other
// than tab, line feed and carriage return, and U+FFFE / U+FFFF all become U+FFFD.
std::string xml_safe_text(std::string_view bytes);

// An attribute value (without the quotes): "&", "<", the double quote and the line feed become
// hexadecimal character references, everything else stays as it is.
std::string xml_attribute_value(std::string_view bytes);

// Captured output as one or more CDATA sections, with every line feed written between two
// sections as "&#xA;" and "]]>" and "<?" split across sections.
std::string xml_character_data(std::string_view bytes);

RUNNER_END_NAMESPACE
