#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "core/run_options.h"
#include "runner/test_case.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// TEST_TAGS: terms separated by commas, each `tag` or `!tag`, with spaces around a term left
// out. An empty term (or a bare "!") makes the whole value malformed: the message says so.
JudgedSetting<std::vector<TagTerm>> parse_tag_terms(std::string_view value);

// Whether a check with `tags` satisfies every term.
bool tags_hold(const std::vector<TagTerm>& terms, std::span<const std::string_view> tags);

RUNNER_END_NAMESPACE
