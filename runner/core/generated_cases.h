#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runner/suite.h"

RUNNER_BEGIN_NAMESPACE

// One name per case of a table: its label, else its printed form when short and not shared with
// another case, else its index.
std::vector<std::string> case_names(std::span<const detail::CaseNaming> cases);

// The names of the types of a written list, without qualifiers: "int, std::map<int, int>"
// gives "int" and "map<int, int>".
std::vector<std::string> split_type_list(std::string_view written);

RUNNER_END_NAMESPACE
