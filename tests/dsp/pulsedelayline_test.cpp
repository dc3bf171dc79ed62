#include "dsp/tacho.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{

// Bits of an irregular tacho signal: runs of ones and zeros of varying length.
std::vector<uint8_t> delay_line_input(size_t n)
{
    std::vector<uint8_t> bits(n);
    for (size_t i = 0; i < n; ++i)
        bits[i] = static_cast<uint8_t>(((i * 7 + i / 5) % 11) < 4 ? 1 : 0);
    return bits;
}

// Every bit leaves the line `delay` bits after it entered (zeros before the
// line has filled), whether the bits go in one by one or in blocks of any
// length, and across a mix of both.
TEST(PulseDelayLine, BitsLeaveDelaySamplesLaterInBlocksOfAnyLength)
{
    struct Case {
        uint32_t delay;
        std::vector<size_t> blocks; // 0: one bit through Push
    } cases[] = {
        {0, {8, 1, 0, 13}},    {1, {1, 1, 0, 7}},         {3, {2, 0, 0, 9, 5}},
        {8, {8, 8, 0, 3, 24}}, {13, {5, 0, 40, 1, 0, 6}}, {40, {17, 33, 0, 64}},
    };
    for (const Case& c : cases) {
        size_t total = 0;
        for (size_t b : c.blocks)
            total += b == 0 ? 1 : b;
        const std::vector<uint8_t> in = delay_line_input(total);
        SignalAnalysis::PulseDelayLine line;
        line.Setup(c.delay);
        std::vector<uint8_t> out;
        size_t at = 0;
        for (size_t b : c.blocks) {
            if (b == 0) {
                out.push_back(line.Push(in[at++]));
                continue;
            }
            std::vector<uint8_t> block(in.begin() + static_cast<long>(at),
                                       in.begin() + static_cast<long>(at + b));
            line.Delay(block.data(), block.size());
            out.insert(out.end(), block.begin(), block.end());
            at += b;
        }
        ASSERT_EQ(out.size(), total);
        for (size_t i = 0; i < total; ++i)
            ASSERT_EQ(out[i], i < c.delay ? 0 : in[i - c.delay]) << "delay " << c.delay << " bit " << i;

        // A restart empties the line.
        line.Restart();
        std::vector<uint8_t> ones(c.delay + 2, 1);
        line.Delay(ones.data(), ones.size());
        for (size_t i = 0; i < ones.size(); ++i)
            EXPECT_EQ(ones[i], i < c.delay ? 0 : 1)
                << "delay " << c.delay << " bit " << i << " after restart";
    }
}

} // namespace
