#pragma once

#include <array>

#include "runner/test_case.h"

namespace attack_height_parity {

// The two registered checks, in ascending name order.
extern const std::array<const runner::TestCase*, 2> registry;

}  // namespace attack_height_parity
