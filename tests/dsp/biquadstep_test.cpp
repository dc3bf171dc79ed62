#include "dsp/biquadstep.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cstdint>
#include <vector>

namespace
{

uint64_t bits(double v)
{
    return std::bit_cast<uint64_t>(v);
}

// The first-order step gives, sample after sample, the output and the z1 of
// the whole biquad step to the bit, signs of zero included, over signals of
// zeros of both signs, the smallest numbers and large ones, from delay
// lines that start at zeros of both signs; and the z2 the biquad step keeps
// is the zero that the whole formula gives after the last sample.
TEST(BiquadStep, FirstOrderStepGivesTheBitsOfTheWholeStep)
{
    const double tiny = DBL_TRUE_MIN;
    const double small = DBL_MIN;
    // Long runs drawn from those values and ordinary ones, so that the
    // delay line meets each kind of value in every state.
    const double palette[] = {0.0, -0.0, tiny, -tiny, small, -small, 1.0, -1.0, 0.1, -3.75, 1e207, -1e207};
    std::vector<double> mixed(20000);
    uint32_t seed = 12345;
    for (double& v : mixed) {
        seed = seed * 1664525u + 1013904223u;
        v = (seed >> 28) < 12 ? palette[seed >> 28] : static_cast<double>(static_cast<int32_t>(seed)) * 1e-6;
    }
    struct Case {
        const char* name;
        double a1;
        double z1;
        double z2;
        std::vector<double> x;
    } cases[] = {
        {"zeros", -0.9999904126660344, 0.0, 0.0, {0.0, 0.0, -0.0, 0.0, -0.0, -0.0, 0.0}},
        {"negative_zero_start", -0.9999968042117985, -0.0, -0.0, {0.0, -0.0, 0.0, 1.0, 0.0, -1.0, 0.0}},
        {"smallest_numbers",
         -0.9999808254239848,
         -0.0,
         0.0,
         {tiny, -tiny, 0.0, -tiny, tiny, small, -small, -0.0}},
        {"pole_of_one", -1.0, 0.0, -0.0, {3.0, 3.0, -0.0, 0.0, -3.0, -3.0, 0.0, tiny}},
        {"pole_above_half", -0.5000000001, -tiny, 0.0, {tiny, 0.0, -0.0, -tiny, 2.0 * tiny, 0.0}},
        {"large_values", -0.9999904126660344, 1e290, 0.0, {1e207, -1e207, 0.0, 5e206, -0.0, -1e207}},
        {"offset_and_tone",
         -0.9999904126660344,
         0.0,
         0.0,
         {1.5, 1.75, 1.25, 1.5, 1.75, 1.25, 1.5, 1.5, 0.25, -0.5, 0.0, -0.0}},
        {"mixed", -0.9999968042117985, 0.0, -0.0, mixed},
        {"mixed_pole_of_one", -1.0, -0.0, 0.0, mixed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double b0 = 1.0, b1 = -1.0, b2 = 0.0, a2 = 0.0;
        double wholeZ1 = c.z1, wholeZ2 = c.z2, firstZ1 = c.z1;
        double lastIn = 0.0, lastOut = 0.0;
        for (size_t i = 0; i < c.x.size(); ++i) {
            double whole = c.x[i];
            double first = c.x[i];
            biquad_step<true>(b0, b1, b2, c.a1, a2, wholeZ1, wholeZ2, whole);
            first_order_step(b1, c.a1, firstZ1, first);
            ASSERT_EQ(bits(first), bits(whole)) << "sample " << i << ": " << first << " instead of " << whole;
            ASSERT_EQ(bits(firstZ1), bits(wholeZ1)) << "z1 after sample " << i;
            ASSERT_EQ(wholeZ2, 0.0) << "z2 after sample " << i;
            lastIn = c.x[i];
            lastOut = whole;
        }
        EXPECT_EQ(bits(b2 * lastIn - a2 * lastOut), bits(wholeZ2));
    }
}

} // namespace
