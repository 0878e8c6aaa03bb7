#pragma once

#include <cstdint>

namespace quarnel_dat {

// Where an attack lands. Codes are part of the saved-game format and must not change.
enum class AttackHeight : std::uint32_t {
  High = 1,
  Medium = 2,
  Low = 3,
};

constexpr std::uint32_t to_code(AttackHeight height) {
  return static_cast<std::uint32_t>(height);
}

}  // namespace quarnel_dat
