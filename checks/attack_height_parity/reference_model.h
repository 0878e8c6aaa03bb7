#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace attack_height_parity {

struct LabelCase {
  std::uint32_t code;
  std::string_view label;
};

// The reference mapping from attack-height codes to labels, in table order.
inline constexpr std::array<LabelCase, 3> cases{{{1, "High"}, {2, "Medium"}, {3, "Low"}}};

// 1 "High", 2 "Medium", 3 "Low", anything else "Unknown".
constexpr std::string_view expected_label(std::uint32_t code) {
  switch (code) {
    case 1: return "High";
    case 2: return "Medium";
    case 3: return "Low";
    default: return "Unknown";
  }
}

}  // namespace attack_height_parity
