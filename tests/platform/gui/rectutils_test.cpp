/*
 * Checks the rectangle and point helpers against worked integer results, chiefly how odd sizes
 * round, whether shared edges count as overlap, and what empty or zero input gives. Results are
 * wrapped in CRect or CPoint so that EXPECT_EQ can compare them and a failure prints their
 * coordinates.
 */
#include "platform/gui/rectutils.h"

#include <gtest/gtest.h>

#include <climits>

#include "tests/platform/gui/rect_print.h"

namespace
{

CRect R(LONG l, LONG t, LONG r, LONG b)
{
    return CRect(l, t, r, b);
}

} // namespace

TEST(RectUtils, BoundsAndCentres)
{
    EXPECT_EQ(CRect(BoundingRect({})), R(0, 0, 0, 0));
    EXPECT_EQ(CRect(BoundingRect({{5, -2}, {-3, 7}, {1, 1}})), R(-3, -2, 5, 7));
    // Top plus half the height: 10 + 5/2 = 12 here and -5 + 5/2 = -3 below, where halving the sum
    // of the edges would give -2.
    EXPECT_EQ(RectCentreY(R(0, 10, 0, 15)), 12);
    EXPECT_EQ(RectCentreY(R(0, -5, 0, 0)), -3); // truncation toward zero
    // Half the size is taken from the centre: 50 - 11/2 = 45 and 25 - 5/2 = 23. Halving the
    // leftover gap would give 44 and 22.
    EXPECT_EQ(CRect(CentreSizeInRect(R(0, 0, 100, 50), {11, 5})), R(45, 23, 56, 28));
}

TEST(RectUtils, RectanglesAroundPoints)
{
    EXPECT_EQ(CRect(RectOfSizeAt({10, 10}, {5, 3})), R(8, 9, 13, 12));
    EXPECT_EQ(CRect(RectOfSizeFrom({10, 10}, {5, 3})), R(10, 9, 15, 12));
    EXPECT_EQ(CRect(SquareAround({-1, 2}, 3)), R(-4, -1, 2, 5));
    EXPECT_EQ(CRect(LargestCentredSquare(R(0, 0, 200, 100))), R(50, 0, 150, 100));
    EXPECT_EQ(CRect(LargestCentredSquare(R(10, 0, 20, 31))), R(10, 10, 20, 20));
    EXPECT_EQ(CRect(RectWithBottom(R(1, 2, 3, 4), 9)), R(1, 2, 3, 9));
    const auto [strip, rest] = SplitTopStrip(R(0, 10, 50, 100), 20);
    EXPECT_EQ(CRect(strip), R(0, 10, 50, 30));
    EXPECT_EQ(CRect(rest), R(0, 30, 50, 100));
}

TEST(RectUtils, InsideAndOverlap)
{
    EXPECT_TRUE(RectInside(R(0, 0, 10, 10), R(0, 0, 10, 10)));
    EXPECT_FALSE(RectInside(R(0, 0, 11, 10), R(0, 0, 10, 10)));

    const CRect rect = R(0, 0, 10, 10);
    EXPECT_FALSE(IntersectsAny(rect, {}));
    EXPECT_TRUE(IntersectsAny(rect, {R(10, 10, 20, 20)})); // touching corner
    // A gap of one unit on a single axis, 10 against 11, is enough to miss.
    EXPECT_FALSE(IntersectsAny(rect, {R(11, 0, 20, 10), R(0, 11, 10, 20)}));
    EXPECT_TRUE(IntersectsAny(rect, {R(11, 0, 20, 10), R(5, 5, 6, 6)}));
    // Far coordinates do not wrap into an overlap.
    EXPECT_FALSE(IntersectsAny(R(INT_MIN, 0, INT_MIN + 10, 10), {R(INT_MAX - 10, 0, INT_MAX, 10)}));
}

// When q is at most 5 away on both axes, both points end at q; at 6 on either axis both end at p.
TEST(RectUtils, SnapPoints)
{
    const struct {
        POINT p, q;
        POINT p_after, q_after;
    } cases[] = {
        {{0, 0}, {5, 5}, {5, 5}, {5, 5}},
        {{0, 0}, {6, 5}, {0, 0}, {0, 0}},
        {{0, 0}, {-5, 6}, {0, 0}, {0, 0}},
        {{10, 10}, {7, 14}, {7, 14}, {7, 14}},
    };
    // Copied because SnapPoints changes its arguments and the table is const.
    for (auto c : cases) {
        SnapPoints(c.p, c.q);
        EXPECT_EQ(CPoint(c.p), CPoint(c.p_after));
        EXPECT_EQ(CPoint(c.q), CPoint(c.q_after));
    }
}

TEST(RectUtils, FitBoxInRect)
{
    const struct {
        LONG w, h;
        CRect rect;
        // Without enlarge, a box that fits keeps its size, but a larger one still shrinks: 400x100
        // becomes 200x50. With corner, the box sits at the bottom right instead of the centre.
        bool enlarge, corner;
        CRect expected;
    } cases[] = {
        {4, 3, R(0, 0, 200, 100), true, false, R(34, 0, 167, 100)},
        {4, 3, R(0, 0, 200, 100), false, false, R(98, 49, 102, 52)},
        {4, 3, R(0, 0, 200, 100), false, true, R(196, 97, 200, 100)},
        {400, 100, R(0, 0, 200, 100), false, false, R(0, 25, 200, 75)},
        {400, 100, R(0, 0, 200, 100), true, true, R(0, 50, 200, 100)},
        // No aspect ratio: the rectangle itself, and no division by zero.
        {0, 3, R(0, 0, 200, 100), true, false, R(0, 0, 200, 100)},
        {4, 0, R(0, 0, 200, 100), false, true, R(0, 0, 200, 100)},
    };
    for (const auto& c : cases) {
        RECT out;
        FitBoxInRect(c.w, c.h, c.rect, out, c.enlarge, c.corner);
        EXPECT_EQ(CRect(out), c.expected) << c.w << "x" << c.h;
    }
}
