#pragma once

#include <optional>
#include <string>
#include <vector>

#include "runner/test_case.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// The error for the first name (in name order) that two cases share, naming where both were
// declared; nothing when every name is unique.
std::optional<std::string> duplicate_name_error(const std::vector<TestCase>& cases);

RUNNER_END_NAMESPACE
