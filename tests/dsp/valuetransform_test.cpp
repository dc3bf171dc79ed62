/*
 * Checks the value transforms one by one, linked into chains, and rounded to pixels. Forward and
 * Inverse apply a single transform; ApplyForward runs the next transform first and feeds its
 * result to this one, and ApplyInverse undoes the steps in the opposite order. DBL_MAX stands for
 * no value and passes through unchanged. A transform does not own its next one, so the next must
 * outlive every use of the chain.
 */
#include "dsp/valuetransform.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{

struct TransformCase {
    const char* name;
    std::shared_ptr<Transform> transform;
    double x;
    // Both the expected result of Forward and the input given to Inverse.
    double forward;
};

// Each class on its own: Forward of x, and Inverse of that back to x.
TEST(TransformValues, ForwardAndInverseOfEveryClass)
{
    // The linear classes differ in form: lin1 gives 2·5 + 3 = 13, lin2 adds first, (3 + 1)·2 = 8,
    // and lin3 gives -4·10 + 100 = 60. The logarithm takes factor and reference: 10·log10(200 / 2)
    // = 20. The inputs for sqr and phase are positive because a negative one would not come back
    // from Inverse.
    const TransformCase cases[] = {
        {"identity", std::make_shared<TransformIdentity>(), 4.5, 4.5},
        {"lin1", std::make_shared<TransformLin1>(2.0, 3.0), 5.0, 13.0},
        {"lin2", std::make_shared<TransformLin2>(2.0, 1.0), 3.0, 8.0},
        {"lin3", std::make_shared<TransformLin3>(-4.0, 100.0), 10.0, 60.0},
        {"log1 amplitude", std::make_shared<TransformLog1>(20.0, 1.0), 10.0, 20.0},
        {"log1 power", std::make_shared<TransformLog1>(10.0, 2.0), 200.0, 20.0},
        {"sqr", std::make_shared<TransformSqr>(), 3.0, 9.0},
        {"phase positive", std::make_shared<TransformPhase>(), 270.0, 270.0},
    };
    for (const TransformCase& c : cases) {
        EXPECT_DOUBLE_EQ(c.transform->Forward(c.x), c.forward) << c.name;
        EXPECT_DOUBLE_EQ(c.transform->Inverse(c.forward), c.x) << c.name;
    }
}

TEST(TransformValues, PhaseFoldsNegativeAnglesForwardOnly)
{
    const TransformPhase phase;
    EXPECT_DOUBLE_EQ(phase.Forward(-90), 270);
    EXPECT_DOUBLE_EQ(phase.Forward(-360), 0);
    EXPECT_DOUBLE_EQ(phase.Forward(0), 0);
    EXPECT_DOUBLE_EQ(phase.Inverse(270), 270);
    // Inverse changes nothing, so an angle folded from -90 to 270 stays at 270 on the way back.
    EXPECT_DOUBLE_EQ(phase.Inverse(-90), -90);
    EXPECT_FALSE(phase.IsValid());
    EXPECT_TRUE(TransformSqr().IsValid());
    EXPECT_TRUE(TransformLog1(20, 1).IsValid());
}

TEST(TransformValues, DecibelsOfNothingHaveNoValue)
{
    const TransformLog1 db(20.0, 1.0);
    // Zero and negative values have no logarithm; they give the no-value mark instead of minus
    // infinity or NaN.
    EXPECT_EQ(db.Forward(0.0), DBL_MAX);
    EXPECT_EQ(db.Forward(-5.0), DBL_MAX);
    EXPECT_DOUBLE_EQ(db.Inverse(20.0), 10.0);
}

// The no-value mark passes every class and every chain unchanged, in both
// directions; the largest float is the same mark.
TEST(TransformValues, NoValuePassesEveryChainUnchanged)
{
    TransformLin2 lin2(2.0, 1.0);
    TransformPhase phase(&lin2);
    TransformSqr sqr(&phase);
    TransformLin1 lin1(3.0, 0.0, &sqr);
    TransformLog1 db(20.0, 1.0, &lin1);
    TransformLin3 pixels(-2.0, 50.0, &db);
    // Each transform points at the one built before it, so the loop covers chains from one to six
    // links. Every link has to let the mark through: in lin2, for example, doubling DBL_MAX would
    // overflow to infinity.
    const Transform* all[] = {&lin2, &phase, &sqr, &lin1, &db, &pixels};
    for (const Transform* t : all) {
        EXPECT_EQ(t->ApplyForward(DBL_MAX), DBL_MAX);
        EXPECT_EQ(t->ApplyInverse(DBL_MAX), DBL_MAX);
        EXPECT_EQ(t->Forward(DBL_MAX), DBL_MAX);
        EXPECT_EQ(t->Inverse(DBL_MAX), DBL_MAX);
        const double largestFloat = static_cast<double>(FLT_MAX);
        // The float mark comes back as itself and is not widened to DBL_MAX.
        EXPECT_EQ(t->ApplyForward(largestFloat), largestFloat);
    }
    TransformIdentity identity;
    EXPECT_EQ(identity.ApplyForward(DBL_MAX), DBL_MAX);
}

TEST(TransformValues, NanIsNoMarkAndRunsThroughTheFormula)
{
    const TransformLin1 lin(2.0, 1.0);
    // NaN equals neither mark, so it is calculated with like a number and stays NaN.
    EXPECT_TRUE(std::isnan(lin.Forward(std::numeric_limits<double>::quiet_NaN())));
}

// A chain built as T1 -> T2 applies T2 first going forward and undoes it
// last going back.
TEST(TransformChain, AppliesTheNextTransformFirst)
{
    TransformSqr sqr;
    TransformLin3 lin(2.0, 1.0, &sqr);
    EXPECT_DOUBLE_EQ(lin.ApplyForward(3.0), 19.0); // 3 squared, then 2 * 9 + 1
    // Backwards the line is undone first, (19 - 1) / 2 = 9, and then the square, giving 3.
    EXPECT_DOUBLE_EQ(lin.ApplyInverse(19.0), 3.0);

    // The other order gives another result: (2 * 3 + 1) squared.
    TransformLin3 first(2.0, 1.0);
    TransformSqr last(&first);
    EXPECT_DOUBLE_EQ(last.ApplyForward(3.0), 49.0);
    EXPECT_DOUBLE_EQ(last.ApplyInverse(49.0), 3.0);
}

TEST(TransformChain, AxisChainRoundTripsThroughEveryMember)
{
    // Scale and offset, phase fold, squaring, unit factor, decibels.
    TransformLin2 unit(0.5, 10.0);
    TransformSqr square(&unit);
    TransformLin1 factor(1.41421356, 0.0, &square);
    TransformLog1 db(10.0, 2.0, &factor);
    // For -4 the steps give (-4 + 10)·0.5 = 3, then 9, then about 12.73, and 10·log10(12.73 / 2)
    // is about 8.04. All inputs lie above -10, because the square loses the sign: -24 would come
    // back as 4.
    for (double x : {-4.0, 1.0, 30.0, 1234.5}) {
        const double y = db.ApplyForward(x);
        const double expected = 10.0 * std::log10(1.41421356 * std::pow((x + 10.0) * 0.5, 2) / 2.0);
        EXPECT_NEAR(y, expected, 1e-12) << x;
        EXPECT_NEAR(db.ApplyInverse(y), x, 1e-9) << x;
    }
}

TEST(TransformChain, DeletingATransformLeavesItsNextAlone)
{
    auto inner = std::make_unique<TransformSqr>();
    {
        // The outer transform gets a bare pointer, while the unique_ptr keeps ownership. If the
        // outer destructor deleted it, the object would be freed twice.
        TransformLin1 outer(2.0, 0.0, inner.get());
        EXPECT_DOUBLE_EQ(outer.ApplyForward(3.0), 18.0);
    }
    EXPECT_DOUBLE_EQ(inner->ApplyForward(3.0), 9.0);
}

struct RoundedCase {
    double x;
    int pixel;
};

TEST(TransformPixels, RoundedForwardClampsAndRoundsHalfAwayFromZero)
{
    const TransformIdentity identity;
    const RoundedCase cases[] = {
        {12000.4, 10000}, {-12000.4, -10000}, {-0.5, -1}, {2.5, 3}, {2.4, 2}, {-2.5, -3}, {0.0, 0},
    };
    for (const RoundedCase& c : cases)
        EXPECT_EQ(identity.ApplyForwardRounded(c.x), c.pixel) << c.x;
    // INT_MIN lies outside the clamped range of -10000 to 10000, so a caller can tell NaN from a
    // real pixel.
    EXPECT_EQ(identity.ApplyForwardRounded(std::numeric_limits<double>::quiet_NaN()), INT_MIN);
    // The no-value mark gets no special result here; it is clamped like any large number.
    EXPECT_EQ(identity.ApplyForwardRounded(DBL_MAX), 10000);
}

TEST(TransformPixels, TwoPointMapping)
{
    // The slope is (300 - 100) / (20 - 10) = 20 and the offset 100 - 20·10 = -100, so 15 maps to
    // 200.
    const TransformLin3 line = TransformLin3::Through(10.0, 100.0, 20.0, 300.0);
    EXPECT_DOUBLE_EQ(line.Forward(10.0), 100.0);
    EXPECT_DOUBLE_EQ(line.Forward(20.0), 300.0);
    EXPECT_DOUBLE_EQ(line.Forward(15.0), 200.0);
    EXPECT_DOUBLE_EQ(line.Inverse(200.0), 15.0);

    // A vertical axis: larger pixel for the low value.
    const TransformLin3 vertical = TransformLin3::Through(0.0, 200.0, 50.0, 0.0);
    // The slope is negative, -200 / 50 = -4, so 25 maps to 200 - 100 = 100.
    EXPECT_EQ(vertical.ApplyForwardRounded(25.0), 100);

    // Both points at one value: everything maps onto the first pixel.
    const TransformLin3 flat = TransformLin3::Through(5.0, 42.0, 5.0, 99.0);
    // The slope would need a division by 5 - 5 = 0; it is set to 0 instead, and the offset is the
    // first pixel, 42.
    EXPECT_DOUBLE_EQ(flat.a, 0.0);
    for (double x : {-100.0, 5.0, 1e6})
        EXPECT_DOUBLE_EQ(flat.Forward(x), 42.0);

    // Filled in field by field, as a mapping built on the stack.
    TransformLin3 stack;
    stack.a = 3.0;
    stack.b = -1.0;
    // ApplyForward also follows the chain, so this shows that a default-built line has no next
    // transform: 3·2 - 1 = 5.
    EXPECT_DOUBLE_EQ(stack.ApplyForward(2.0), 5.0);
}

} // namespace
