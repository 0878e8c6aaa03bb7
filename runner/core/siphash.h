#pragma once

#include <cstdint>
#include <string_view>

#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// SipHash-1-3 (one compression round per block, three finalization rounds) with the all-zero
// 128-bit key. Fixed key on purpose: shuffled orders must repeat across runs and machines.
std::uint64_t siphash13(std::string_view bytes);

RUNNER_END_NAMESPACE
