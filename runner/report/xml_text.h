#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/io_error.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// Any bytes as UTF-8 that XML 1.0 accepts: invalid sequences, the control characters other
// than tab, line feed and carriage return, and U+FFFE / U+FFFF all become U+FFFD.
std::string xml_safe_text(std::string_view bytes);

// An attribute value (without the quotes): "&", "<", the double quote and the line feed become
// hexadecimal character references, everything else stays as it is.
std::string xml_attribute_value(std::string_view bytes);

// How captured output becomes character data.
enum class CdataForm {
  // A section per line: every line feed is written between two sections as "&#xA;", and "]]>"
  // and "<?" are split across sections. The form of the JUnit report on standard output.
  per_line,
  // One section, split only where the output holds "]]>" (and, for output over a megabyte, once
  // a megabyte, since parsers limit the size of one section): the document is the output's size
  // plus a small part of it, however short its lines.
  whole,
};

// Writes captured output as character data of `form`, handing `emit` one piece of bounded size
// at a time, so that the memory needed does not grow with the output. The first error of `emit`
// ends the writing and is returned.
IoResult write_character_data(std::string_view bytes, CdataForm form,
                              const std::function<IoResult(std::string_view)>& emit);

// The same, as one text.
std::string xml_character_data(std::string_view bytes, CdataForm form = CdataForm::per_line);

RUNNER_END_NAMESPACE
