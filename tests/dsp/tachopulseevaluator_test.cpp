#include "dsp/tacho.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{

// The bits of a tacho input: single-sample marks at an irregular spacing
// (some closer than eight samples, some far apart), a long high stretch, a
// high bit at the very start, and bits set to values other than 1.
std::vector<uint8_t> tacho_input(size_t n)
{
    std::vector<uint8_t> bits(n, 0);
    bits[0] = 1;
    size_t at = 3;
    for (size_t step = 1; at < n; step = step * 3 % 97 + 2, at += step)
        bits[at] = at % 5 == 0 ? 0x80 : 1;
    for (size_t i = n / 2; i < n / 2 + 40 && i < n; ++i)
        bits[i] = 1;
    return bits;
}

// The block form gives what Add and Speed give sample by sample, for
// blocks of any length and across blocks (an edge at a block's first
// sample, a high stretch over a block's end), and leaves the evaluator as
// the samples one by one do.
TEST(TachoPulseEvaluator, BlocksGiveThePulsesAndSpeedsOfSingleSamples)
{
    const std::vector<std::vector<size_t>> splits = {
        {600}, {1, 1, 1, 597}, {7, 8, 9, 16, 17, 543}, {299, 1, 300}, {3, 0, 64, 250, 283},
    };
    const std::vector<uint8_t> bits = tacho_input(600);
    const double params[3] = {1, 1, 0};
    for (const std::vector<size_t>& blocks : splits) {
        SignalAnalysis::TachoPulseEvaluator single, block;
        single.Setup(params, 65536.0, 8, 10);
        block.Setup(params, 65536.0, 8, 10);
        size_t at = 0;
        for (size_t length : blocks) {
            std::vector<uint8_t> pulses(length, 7);
            std::vector<double> speeds(length, -1.0);
            block.AddBlock(bits.data() + at, length, pulses.data(), speeds.data());
            for (size_t i = 0; i < length; ++i, ++at) {
                const uint8_t pulse = single.Add(bits[at]) ? 1 : 0;
                ASSERT_EQ(pulses[i], pulse) << "sample " << at;
                ASSERT_EQ(speeds[i], single.Speed()) << "sample " << at;
            }
            EXPECT_EQ(block.State(), single.State());
            EXPECT_EQ(block.Speed(), single.Speed());
        }
        ASSERT_EQ(at, bits.size());
        // The same count goes on after the blocks.
        for (uint8_t bit : {0, 0, 1, 0}) {
            EXPECT_EQ(block.Add(bit), single.Add(bit));
            EXPECT_EQ(block.Speed(), single.Speed());
        }
        EXPECT_GT(single.Speed(), 0.0);
    }
}

} // namespace
