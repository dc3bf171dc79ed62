#pragma once
// Reading what a signal source produces the way the device takes it: the
// next block from the ring, and the 24-bit samples of the board layout.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/sources/signalsource.h"

namespace kr7test
{

// The next block of the ring (a failure is recorded, the result is empty).
inline std::vector<uint8_t> take_block(SignalSource& source)
{
    const uint8_t* block = nullptr;
    uint32_t length = 0;
    EXPECT_TRUE(source.GetBlock(block, length));
    return block ? std::vector<uint8_t>(block, block + length) : std::vector<uint8_t>();
}

// A 3-byte little-endian sample, sign-extended from 24 bits.
inline int32_t sample24(const uint8_t* p)
{
    const int32_t v = p[0] | (p[1] << 8) | (p[2] << 16);
    return v & 0x800000 ? v - 0x1000000 : v;
}

} // namespace kr7test
