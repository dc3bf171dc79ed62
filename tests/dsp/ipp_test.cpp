#include "dsp/ipp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{

// A failed call reports its status and leaves the destination as it was.
TEST(IppLayer, FailuresLeaveTheDestination)
{
    double src[3] = {1, 2, 3}, dst[3] = {7, 7, 7};
    EXPECT_EQ(ippsDivC_64f(src, 0.0, dst, 3), ippStsDivByZeroErr);
    EXPECT_EQ(ippsMul_64f(src, nullptr, dst, 3), ippStsNullPtrErr);
    EXPECT_EQ(ippsCopy_64f(src, dst, 0), ippStsSizeErr);
    double phase = 7.0; // outside [0, 2π)
    EXPECT_EQ(ippsTone_Direct_64f(dst, 3, 1.0, 0.1, &phase, ippAlgHintFast), ippStsTonePhaseErr);
    phase = 0.0;
    EXPECT_EQ(ippsTone_Direct_64f(dst, 3, 1.0, 0.5, &phase, ippAlgHintFast), ippStsToneFreqErr);
    for (double d : dst)
        EXPECT_EQ(d, 7.0);
}

TEST(IppLayer, VectorRoutines)
{
    double a[4] = {-2, 1, 4, -3}, b[4] = {1, 2, 3, 4}, r[4];
    double lo = 0, hi = 0, sum = 0;
    ASSERT_EQ(ippsMinMax_64f(a, 4, &lo, &hi), ippStsNoErr);
    EXPECT_EQ(lo, -3.0);
    EXPECT_EQ(hi, 4.0);
    ippsSum_64f(a, 4, &sum);
    EXPECT_EQ(sum, 0.0);
    ippsMul_64f(a, b, r, 4);
    EXPECT_EQ(r[3], -12.0);
    ippsAdd_64f_I(b, r, 4);
    EXPECT_EQ(r[0], -1.0);
    ippsAbs_64f_I(a, 4);
    ippsSqrt_64f_I(a, 4);
    EXPECT_EQ(a[2], 2.0);
    const Ipp64fc c[2] = {{3, 4}, {0, -1}};
    double p[2], ph[2];
    ippsPowerSpectr_64fc(c, p, 2);
    ippsPhase_64fc(c, ph, 2);
    EXPECT_EQ(p[0], 25.0);
    EXPECT_DOUBLE_EQ(ph[1], -std::numbers::pi / 2);
}

TEST(IppLayer, ToneContinuesAcrossBlocks)
{
    double first[3], second[3], whole[6];
    double p1 = 1.0, p2 = 1.0;
    ippsTone_Direct_64f(first, 3, 2.0, 0.2, &p1, ippAlgHintFast);
    ippsTone_Direct_64f(second, 3, 2.0, 0.2, &p1, ippAlgHintFast);
    ippsTone_Direct_64f(whole, 6, 2.0, 0.2, &p2, ippAlgHintFast);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(first[i], whole[i], 1e-15);
        EXPECT_NEAR(second[i], whole[i + 3], 1e-14);
    }
    EXPECT_NEAR(p1, p2, 1e-14);
    EXPECT_NEAR(whole[0], 2.0 * std::cos(1.0), 1e-15);
}

} // namespace
