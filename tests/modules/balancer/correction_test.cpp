/*
 * Checks the correction-weight arithmetic on plain numbers, with no project or files involved. The
 * splitting tests turn the resulting masses back into vectors and compare their sum with the
 * requested weight, so they hold for whatever split the function picks. Results come back through
 * reference arguments while the return value tells whether the input could be handled. Angles are
 * in degrees throughout, and refused input is tested beside the accepted.
 */
#include "modules/balancer/correction.h"

#include <cmath>
#include <complex>

#include <gtest/gtest.h>

namespace k7700
{
namespace
{

std::complex<double> Polar(double m, double deg)
{
    return std::polar(m, deg * M_PI / 180.0);
}

TEST(Correction, RemoveModeNegatesAndTurns)
{
    // The sign change and the half turn cancel out: -2 at -150 deg is the same vector as 2 at 30
    // deg, now expressed as material to take away.
    double m = 2.0, a = 30.0;
    to_remove_mode(m, a);
    EXPECT_DOUBLE_EQ(m, -2.0);
    EXPECT_DOUBLE_EQ(a, -150.0);
}

TEST(Correction, TwoAngleSplitAddsUpToTheWeight)
{
    struct Case {
        double angle, mass, a1, a2;
    } cases[] = {{90.0, 10.0, 0.0, 120.0}, {-170.0, 3.5, 45.0, -100.0}, {10.0, 1.0, 10.0, 200.0}};
    for (const Case& c : cases) {
        // Two different directions allow just one pair of masses: 10 at 90 deg on 0 and 120 deg
        // needs 5.77 and 11.55.
        double m1 = 0, m2 = 0;
        ASSERT_TRUE(split_two_angles(c.angle, c.mass, c.a1, c.a2, m1, m2));
        const auto sum = Polar(m1, c.a1) + Polar(m2, c.a2);
        EXPECT_NEAR(std::abs(sum - Polar(c.mass, c.angle)), 0.0, 1e-12) << c.angle;
    }
    double m1 = 0, m2 = 0;
    // 30 and 210 deg lie on one line, so no pair of masses can point to 10 deg.
    EXPECT_FALSE(split_two_angles(10.0, 1.0, 30.0, 210.0, m1, m2)); // parallel
    EXPECT_TRUE(is_undef(m1));
}

TEST(Correction, ComponentSplitPicksTheNeighbours)
{
    // Positions count from 1 at 0 deg in steps of 360 / n. An angle of 765 deg is 45 deg, exactly
    // position 2 of 8, so position 3 gets nothing.
    struct Case {
        double angle;
        int n, p1, p2;
        double m1, m2;
    } cases[] = {
        {90.0, 6, 2, 3, 5.773502691896258, 5.773502691896258},  // 10 sin 30 / sin 60
        {-30.0, 6, 6, 1, 5.773502691896258, 5.773502691896258}, // 330: between 300 and 0
        {359.9, 4, 4, 1, 0.0174532837, 9.9999847691},           // the last wraps to the first
        {720.0 + 45.0, 8, 2, 3, 10.0, 0.0},
    };
    for (const Case& c : cases) {
        int p1 = -1, p2 = -1;
        double m1 = 0, m2 = 0;
        ASSERT_TRUE(split_two_components(c.angle, 10.0, c.n, p1, p2, m1, m2)) << c.angle;
        EXPECT_EQ(p1, c.p1) << c.angle;
        EXPECT_EQ(p2, c.p2) << c.angle;
        EXPECT_NEAR(m1, c.m1, 1e-6) << c.angle;
        EXPECT_NEAR(m2, c.m2, 1e-6) << c.angle;
    }
}

TEST(Correction, ChosenComponentsAreCheckedAndReturnedOneBased)
{
    // The indices go in zero-based and come back one-based: 0 and 2 of six are 0 and 120 deg,
    // returned as 1 and 3.
    int p1 = 0, p2 = 2;
    double m1 = 0, m2 = 0;
    ASSERT_TRUE(split_on_components(60.0, 4.0, 6, p1, p2, m1, m2));
    EXPECT_EQ(p1, 1);
    EXPECT_EQ(p2, 3);
    EXPECT_NEAR(std::abs(Polar(m1, 0.0) + Polar(m2, 120.0) - Polar(4.0, 60.0)), 0.0, 1e-12);

    struct Bad {
        int n, p1, p2;
    } bad[] = {{6, 1, 1}, {6, 0, 6}, {6, -1, 2}, {2, 0, 1}, {6, 0, 3}}; // last: opposite positions
    for (const Bad& b : bad) {
        // The indices are in-out arguments, so each call works on copies of the table's values.
        int q1 = b.p1, q2 = b.p2;
        EXPECT_FALSE(split_on_components(60.0, 4.0, b.n, q1, q2, m1, m2))
            << b.n << " " << b.p1 << " " << b.p2;
    }
}

TEST(Correction, SlidingBlocksAddUpToTheCorrection)
{
    // Each block weighs one unit. Three blocks cover at most 3, so a mass of 4 leaves an excess of
    // 1.
    struct Case {
        double angle, mass;
        int n;
        double excess;
    } cases[] = {{40.0, 1.0, 3, 0.0},
                 {40.0, 4.0, 3, 1.0},
                 {-100.0, 0.5, 4, 0.0},
                 {170.0, 2.0, 2, 0.0},
                 {0.0, 1.5, 5, 0.0}};
    for (const Case& c : cases) {
        std::vector<double> angles;
        double excess = -1;
        ASSERT_TRUE(arrange_sliding_blocks(c.angle, c.mass, c.n, angles, excess)) << c.n << " " << c.mass;
        ASSERT_EQ(angles.size(), static_cast<size_t>(c.n));
        EXPECT_TRUE(std::is_sorted(angles.begin(), angles.end()));
        EXPECT_DOUBLE_EQ(excess, c.excess);
        // The blocks stand in for their own sum: the covered mass at the angle.
        std::complex<double> sum = 0;
        for (double a : angles) {
            EXPECT_GT(a, -180.0);
            EXPECT_LE(a, 180.0);
            sum += Polar(1.0, a);
        }
        EXPECT_NEAR(std::abs(sum - Polar(c.mass - c.excess, c.angle)), 0.0, 1e-9) << c.n << " " << c.mass;
    }
    // N = 3, mass 1: blocks at phi, phi + 90 and phi + 270.
    std::vector<double> angles;
    double excess = 0;
    ASSERT_TRUE(arrange_sliding_blocks(40.0, 1.0, 3, angles, excess));
    // The outer two blocks are opposite and cancel, leaving one unit at 40 deg; 310 deg is
    // reported as -50 and sorts first.
    EXPECT_NEAR(angles[0], -50.0, 1e-9);
    EXPECT_NEAR(angles[1], 40.0, 1e-9);
    EXPECT_NEAR(angles[2], 130.0, 1e-9);
}

TEST(Correction, SlidingBlocksRefuseWhatCannotBeArranged)
{
    // Starts non-empty to show that a refusal clears the list.
    std::vector<double> angles = {1.0};
    double excess = 0;
    EXPECT_FALSE(arrange_sliding_blocks(10.0, 1.0, 1, angles, excess));
    EXPECT_TRUE(angles.empty());
    EXPECT_FALSE(arrange_sliding_blocks(10.0, 1.0, 0, angles, excess));
    EXPECT_FALSE(arrange_sliding_blocks(10.0, 0.5, 6, angles, excess)); // below N - 4
}

TEST(Correction, UnbalanceFigures)
{
    // G 6.3 mm/s, 100 kg at 50 Hz.
    double u = 0;
    ASSERT_TRUE(permissible_unbalance(6.3, 100.0, 50.0, u));
    EXPECT_NEAR(u, 6.3 / (2 * M_PI * 50.0) * 100.0, 1e-12);
    EXPECT_FALSE(permissible_unbalance(0.0, 100.0, 50.0, u));
    EXPECT_FALSE(permissible_unbalance(6.3, 100.0, undef_value(), u));

    double m = 0;
    ASSERT_TRUE(recommended_trial_mass(2.0, 2, 100.0, m));
    EXPECT_DOUBLE_EQ(m, 0.08);
    EXPECT_FALSE(recommended_trial_mass(2.0, 1, 0.0, m)); // radius 0
    EXPECT_TRUE(is_undef(m));
    EXPECT_FALSE(recommended_trial_mass(2.0, 1, undef_value(), m));

    double q = 0;
    // Mass times radius is summed over the planes: 0.01 * 100 + 0.02 * 50 = 2.
    ASSERT_TRUE(unbalance_and_quality({0.01, 0.02}, {100.0, 50.0}, 100.0, 50.0, u, q));
    EXPECT_DOUBLE_EQ(u, 2.0);
    EXPECT_NEAR(q, 2.0 / 100.0 * 2 * M_PI * 50.0, 1e-12);
    // Without a rotor mass the call still succeeds, and just the quality is undefined.
    ASSERT_TRUE(unbalance_and_quality({0.01}, {100.0}, undef_value(), 50.0, u, q));
    EXPECT_TRUE(is_undef(q));
    EXPECT_FALSE(unbalance_and_quality({0.01}, {0.0}, 100.0, 50.0, u, q));
}

} // namespace
} // namespace k7700
