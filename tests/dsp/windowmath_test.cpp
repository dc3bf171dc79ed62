// The window arithmetic: energy factors by window type, the exponential
// decay factor and the index/time conversions of a time axis.

#include "dsp/windowmath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

using namespace SignalAnalysis;

TEST(WindowMath, EnergyFactorByType)
{
    struct Row {
        WindowType type;
        double factor;
    };
    // Codes outside the list (as a record may hold them) count as 1.0.
    const Row rows[] = {{WindowType::Hanning, 1.5},
                        {WindowType::Rectangular, 1.0},
                        {WindowType::Transient, 1.0},
                        {WindowType::Exponential, 1.0},
                        {WindowType::FlatTop, 3.7693699432470793},
                        {static_cast<WindowType>(7), 1.0},
                        {static_cast<WindowType>(-1), 1.0}};
    for (const Row& r : rows)
        EXPECT_EQ(window_energy_factor(r.type), r.factor) << int(r.type);
}

TEST(WindowMath, ExponentialDecayFactor)
{
    EXPECT_DOUBLE_EQ(exp_decay_factor(0), 0.05);
    EXPECT_DOUBLE_EQ(exp_decay_factor(1), 0.05);
    EXPECT_DOUBLE_EQ(exp_decay_factor(-5), 0.05);
    EXPECT_NEAR(exp_decay_factor(10), 0.7411, 1e-4);
    EXPECT_NEAR(std::pow(exp_decay_factor(10), 10), 0.05, 1e-15);
}

TEST(WindowMath, IndexAndTime)
{
    EXPECT_EQ(index_from_time(25.0, 0.001, 100), 125);
    EXPECT_DOUBLE_EQ(time_from_index(125, 0.001, 100), 25.0);
    EXPECT_EQ(index_from_time(2.9, 0.001, 0), 2);   // truncated
    EXPECT_EQ(index_from_time(-2.9, 0.001, 10), 8); // toward zero
    EXPECT_DOUBLE_EQ(time_from_index(90, 0.0005, 100), -5.0);
    // An axis without a positive step, or a time that is no number, stays
    // at the first index; results are held within int32.
    EXPECT_EQ(index_from_time(25.0, 0.0, 7), 7);
    EXPECT_EQ(index_from_time(25.0, -0.001, 7), 7);
    EXPECT_EQ(index_from_time(std::nan(""), 0.001, 7), 7);
    EXPECT_EQ(index_from_time(1e30, 0.001, 0), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(index_from_time(-1e30, 0.001, 0), std::numeric_limits<int32_t>::min());
}

} // namespace
