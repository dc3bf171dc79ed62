#include "dsp/processors/orbitconverter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace SignalAnalysis;

namespace
{

constexpr double kDeg = M_PI / 180.0;

// An elliptic whirl with a second harmonic: the shaft's two orthogonal
// components over n samples.
void shaft_motion(int n, std::vector<double>& c1, std::vector<double>& c2)
{
    c1.resize(size_t(n));
    c2.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        const double t = 2.0 * M_PI * i / n;
        c1[size_t(i)] = 3.0 * std::cos(t) + 0.5 * std::sin(2.0 * t + 0.3);
        c2[size_t(i)] = 1.5 * std::sin(t) - 0.25 * std::cos(3.0 * t);
    }
}

// What a probe at `angle` degrees reads of that motion: the displacement
// projected on its axis, which points at (−sin θ, −cos θ) in the frame of
// the components.
std::vector<double> probe(double angle, const std::vector<double>& c1, const std::vector<double>& c2)
{
    std::vector<double> s(c1.size());
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = -(c1[i] * std::sin(angle * kDeg) + c2[i] * std::cos(angle * kDeg));
    return s;
}

} // namespace

TEST(OrbitConverter, ProbesRecoverTheShaftMotion)
{
    const double angles[][2] = {{45, 135}, {0, 90}, {45, -45}, {30, 100}, {135, 45}, {-60, 200}};
    constexpr int kN = 64;
    std::vector<double> c1, c2;
    shaft_motion(kN, c1, c2);
    for (const auto& a : angles) {
        SCOPED_TRACE(testing::Message() << a[0] << "° / " << a[1] << "°");
        const std::vector<double> s1 = probe(a[0], c1, c2), s2 = probe(a[1], c1, c2);
        OrbitConverter converter;
        ASSERT_TRUE(converter.Bind(s1.data(), s2.data(), kN, a[0], a[1]));
        EXPECT_NEAR(converter.Determinant(), std::sin((a[0] - a[1]) * kDeg), 1e-15);
        std::vector<double> out1(kN, -99.0), out2(kN, -99.0);
        // Asking for more than is bound converts the bound samples only.
        converter.Convert(out1.data(), out2.data(), kN + 10);
        for (int i = 0; i < kN; ++i) {
            EXPECT_NEAR(out1[size_t(i)], c1[size_t(i)], 1e-12) << i;
            EXPECT_NEAR(out2[size_t(i)], c2[size_t(i)], 1e-12) << i;
            double p1 = 0.0, p2 = 0.0;
            converter.ConvertPair(s1[size_t(i)], s2[size_t(i)], p1, p2);
            EXPECT_EQ(p1, out1[size_t(i)]);
            EXPECT_EQ(p2, out2[size_t(i)]);
        }
    }
}

TEST(OrbitConverter, KnownProbePlacements)
{
    OrbitConverter converter;
    double o1 = 0.0, o2 = 0.0;
    ASSERT_TRUE(converter.SetAngles(0.0, 90.0));
    EXPECT_DOUBLE_EQ(converter.Determinant(), -1.0);
    converter.ConvertPair(2.0, 5.0, o1, o2);
    EXPECT_NEAR(o1, -5.0, 1e-15);
    EXPECT_NEAR(o2, -2.0, 1e-15);

    ASSERT_TRUE(converter.SetAngles(45.0, -45.0));
    EXPECT_DOUBLE_EQ(converter.Determinant(), 1.0);
    converter.ConvertPair(2.0, 5.0, o1, o2);
    EXPECT_NEAR(o1, (5.0 - 2.0) * M_SQRT1_2, 1e-14);
    EXPECT_NEAR(o2, -(2.0 + 5.0) * M_SQRT1_2, 1e-14);
}

TEST(OrbitConverter, CollinearProbesAreRefused)
{
    // Probes on one line through the shaft see the same projection: the
    // same angle, or 180° apart, where the double sine leaves a determinant
    // of about 1e-16 that would blow the components up.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double refused[][2] = {{10, 10}, {0, 180}, {90, 270}, {-45, 135}, {30, 390}, {nan, 90}, {0, nan}};
    const double s[4] = {1.0, 2.0, 3.0, 4.0};
    for (const auto& a : refused) {
        SCOPED_TRACE(testing::Message() << a[0] << "° / " << a[1] << "°");
        OrbitConverter converter;
        EXPECT_FALSE(converter.SetAngles(a[0], a[1]));
        EXPECT_EQ(converter.Determinant(), 0.0);
        EXPECT_FALSE(converter.Bind(s, s, 4, a[0], a[1]));
        EXPECT_EQ(converter.Length(), 0u);
        // Unbound: Convert leaves the outputs alone.
        double out1[4] = {7, 7, 7, 7}, out2[4] = {7, 7, 7, 7};
        converter.Convert(out1, out2, 4);
        EXPECT_EQ(out1[0], 7.0);
        EXPECT_EQ(out2[3], 7.0);
    }
}

TEST(OrbitConverter, BindNeedsBothArraysAndRebindingDropsTheOldOne)
{
    const double s[2] = {1.0, 2.0};
    OrbitConverter converter;
    EXPECT_FALSE(converter.Bind(nullptr, s, 2, 0, 90));
    EXPECT_FALSE(converter.Bind(s, nullptr, 2, 0, 90));
    EXPECT_EQ(converter.Length(), 0u);
    ASSERT_TRUE(converter.Bind(s, s, 2, 0, 90));
    EXPECT_EQ(converter.Length(), 2u);
    // New angles unbind; a refused rebinding leaves nothing bound.
    EXPECT_TRUE(converter.SetAngles(0, 45));
    EXPECT_EQ(converter.Length(), 0u);
    ASSERT_TRUE(converter.Bind(s, s, 2, 0, 90));
    EXPECT_FALSE(converter.Bind(s, s, 2, 0, 180));
    EXPECT_EQ(converter.Length(), 0u);
}
