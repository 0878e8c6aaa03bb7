#pragma once

#include <string>

#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// The check boundary's side of sections, on the body's thread: start_sections() before the
// first pass, begin_section_pass() before each, another_section_pass() after each (whether a
// leaf is left to run), end_sections() after the last. Outside these, a section is a plain block.
void start_sections();
void begin_section_pass();
bool another_section_pass();
void end_sections();

// "parsing / empty input": the sections the calling thread is in (while an escaped exception
// is reported, those it left); empty when none.
std::string section_path_text(bool escaped);

RUNNER_END_NAMESPACE
