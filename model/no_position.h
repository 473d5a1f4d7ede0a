#pragma once

#include <cstdint>

// A 32-bit position that no list reaches (none holds 2^32 - 1 entries): the free slot of an
// index of positions, and "none" wherever a position may be missing.
constexpr std::uint32_t kNoPosition = 0xFFFFFFFFU;
