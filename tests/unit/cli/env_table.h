#pragma once

#include <map>
#include <optional>
#include <string>

#include "cli/settings.h"

namespace runner {

// An environment made of a table, for the readers of settings.
inline EnvLookup env_of(std::map<std::string, std::string> values) {
  return [values = std::move(values)](const char* name) -> std::optional<std::string> {
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
  };
}

}  // namespace runner
