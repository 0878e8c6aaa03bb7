#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "reference_model.h"

namespace attack_height_parity {

// The codes the game-data library gives its three attack heights.
struct EnumCodes {
  std::uint32_t high;
  std::uint32_t medium;
  std::uint32_t low;
};

EnumCodes library_codes();

using LabelFunction = std::string_view (*)(std::uint32_t);

// The steps of the two checks, over injectable inputs so their failures can be shown in tests.
void check_enum_codes(const EnumCodes& codes);
void check_label_table(std::span<const LabelCase> table, LabelFunction label_of);

// The checks themselves, over the library and the reference model.
void attack_height_matches_ace_enum();
void attack_height_label_table_matches_ace();

}  // namespace attack_height_parity
