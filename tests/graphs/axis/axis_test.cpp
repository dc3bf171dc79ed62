/*
 * Exercises the value axis: how its full range is derived from data or fixed ends, how the visible
 * window moves inside that range, and how values map to pixels. A setting changes the full range
 * first; the window is then either carried along in proportion or reset to the whole range, and
 * the pixel mapping follows the window. Most rules are laid out as tables of cases, each run on a
 * fresh axis so that no state passes between rows. The last test covers dragging and the wheel,
 * which only propose a window to a feedback object and leave the axis unchanged.
 */
#include "graphs/axis/axis.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

namespace
{

// The tolerance grows with the size of the expected end but never falls below 1e-9, so it also
// works for ends at zero. The text names the table row in a failure.
void ExpectWindow(const Axe& axe, double lo, double hi, const char* what = "")
{
    EXPECT_NEAR(axe.windowMin(), lo, 1e-9 * (1 + std::fabs(lo))) << what;
    EXPECT_NEAR(axe.windowMax(), hi, 1e-9 * (1 + std::fabs(hi))) << what;
}

void ExpectFull(const Axe& axe, double lo, double hi, const char* what = "")
{
    EXPECT_NEAR(axe.fullMin(), lo, 1e-9 * (1 + std::fabs(lo))) << what;
    EXPECT_NEAR(axe.fullMax(), hi, 1e-9 * (1 + std::fabs(hi))) << what;
}

TEST(AxisRange, NewAxisShowsItsFixedRangeUnrounded)
{
    // The starting range is 0 to 0.9, kept as it is and not rounded to 1. With pixels 100 to 500,
    // the value 0.45 is halfway and falls on 300.
    Axe axe;
    EXPECT_EQ(axe.rangeMode(), kRangeFixed);
    ExpectFull(axe, 0, 0.9);
    ExpectWindow(axe, 0, 0.9);
    EXPECT_EQ(axe.ValueToPixel(0), axe.pixelStart());
    axe.SetPixels(100, 500);
    EXPECT_EQ(axe.ValueToPixel(0), 100);
    EXPECT_EQ(axe.ValueToPixel(0.9), 500);
    EXPECT_EQ(axe.ValueToPixel(0.45), 300);
}

TEST(AxisRange, FixedRangeWidensAnEmptyRangeAndIgnoresHugeEnds)
{
    Axe axe;
    // An empty range is widened by one percent to each side, 5 becoming 4.95 to 5.05. At zero a
    // percentage would add nothing, so the ends become -1 and 1.
    axe.SetFixedRange(5, 5);
    EXPECT_DOUBLE_EQ(axe.fixedMin(), 4.95);
    EXPECT_DOUBLE_EQ(axe.fixedMax(), 5.05);
    ExpectFull(axe, 4.95, 5.05);
    axe.SetFixedRange(0, 0);
    EXPECT_DOUBLE_EQ(axe.fixedMin(), -1);
    EXPECT_DOUBLE_EQ(axe.fixedMax(), 1);

    // The valid range 0 to 10 is set first so that the three refused calls can be seen to leave it
    // untouched: an end of FLT_MAX size on either side, or a NaN, drops the whole call.
    axe.SetFixedRange(0, 10);
    axe.SetFixedRange(0, FLT_MAX);
    axe.SetFixedRange(-static_cast<double>(FLT_MAX), 3);
    axe.SetFixedRange(std::numeric_limits<double>::quiet_NaN(), 3);
    EXPECT_DOUBLE_EQ(axe.fixedMax(), 10);
    ExpectFull(axe, 0, 10);

    // The offset is added to the top end passed in, 10 + 2 = 12, and the stored fixed maximum
    // includes it.
    axe.SetFixedMaxOffset(2);
    axe.SetFixedRange(0, 10);
    EXPECT_DOUBLE_EQ(axe.fixedMax(), 12);
}

struct LinearRangeCase {
    const char* name;
    int rangeMode;
    bool anchorZero;
    double scaleFactor, scaleOffset, zoomOut, maxValue;
    bool roundFixedMax;
    double lo, hi; // data (modes 0, 1) or fixed range (mode 2)
    double fullLo, fullHi;
};

// The linear rules of the full range: nice rounding outward from zero in
// the data modes, the cap, the offset, the widening, fixed ranges as given.
TEST(AxisRange, LinearFullRange)
{
    // The scale factor acts before the rounding: 47 * 2 = 94 gives 150, where doubling the rounded
    // 60 would give 120. The offset and the zoom-out act after it: 0 to 60 is shifted by 10 to 10
    // to 70, or doubled about its middle 30 to -30 to 90. A negative factor swaps the ends, so 0
    // to 10 becomes -10 to 0 and the low end stays below the high one.
    const LinearRangeCase cases[] = {
        {"anchored at zero", 0, true, 1, 0, 1, DBL_MAX, false, 3, 47, 0, 60},
        {"symmetric", 0, true, 1, 0, 1, DBL_MAX, false, -12, 30, -40, 40},
        {"ending at zero", 1, true, 1, 0, 1, DBL_MAX, false, -47, -3, -60, 0},
        {"free", 1, false, 1, 0, 1, DBL_MAX, false, 3, 47, 2.5, 60},
        {"capped", 1, true, 1, 0, 1, 50, false, 3, 47, 0, 50},
        {"offset", 1, true, 1, 10, 1, DBL_MAX, false, 3, 47, 10, 70},
        {"scaled", 1, true, 2, 0, 1, DBL_MAX, false, 3, 47, 0, 150},
        {"zoomed out", 1, true, 1, 0, 2, DBL_MAX, false, 3, 47, -30, 90},
        {"fixed", 2, true, 1, 0, 1, DBL_MAX, false, 3, 47, 3, 47},
        {"fixed, top rounded", 2, true, 1, 0, 1, DBL_MAX, true, 3, 7.2, 3, 8},
        {"fixed, mirrored", 2, true, -1, 0, 1, DBL_MAX, false, 0, 10, -10, 0},
    };
    for (const LinearRangeCase& c : cases) {
        Axe axe;
        axe.SetAnchorZero(c.anchorZero);
        axe.SetScaleFactor(c.scaleFactor);
        axe.SetScaleOffset(c.scaleOffset);
        axe.SetZoomOut(c.zoomOut);
        axe.SetMaxValue(c.maxValue);
        axe.SetRoundFixedMax(c.roundFixedMax);
        axe.SetRangeMode(c.rangeMode);
        // Fixed ends and data ends are stored separately, so the mode decides which setter
        // matters. After a single call on a new axis the current and the accumulated data range
        // are equal, which is why rows may use mode 0 or 1.
        if (c.rangeMode == kRangeFixed)
            axe.SetFixedRange(c.lo, c.hi);
        else
            axe.SetCurrentRange(c.lo, c.hi);
        ExpectFull(axe, c.fullLo, c.fullHi, c.name);
        ExpectWindow(axe, c.fullLo, c.fullHi, c.name);
    }
}

TEST(AxisRange, AccumulatedRangeKeepsEveryExtremeUntilReset)
{
    Axe axe;
    axe.SetRangeMode(kRangeAccumulated);
    axe.SetCurrentRange(3, 47);
    // A narrower range must not shrink the accumulated one: the extremes stay 3 and 47, and the
    // full range stays 0 to 60.
    axe.SetCurrentRange(10, 20);
    ExpectFull(axe, 0, 60);
    EXPECT_DOUBLE_EQ(axe.dataMin(), 3);
    EXPECT_DOUBLE_EQ(axe.dataMax(), 47);

    // The latest range is kept beside the accumulated one, so changing the mode switches to 10 to
    // 20 without new data.
    axe.SetRangeMode(kRangeCurrent);
    ExpectFull(axe, 0, 25); // 20 + 2 rounded up

    // The empty state is an inverted range, the minimum at DBL_MAX and the maximum at -DBL_MAX, so
    // the next data replaces both ends.
    axe.ResetDataRange();
    EXPECT_EQ(axe.dataMin(), DBL_MAX);
    EXPECT_EQ(axe.dataMax(), -DBL_MAX);
    // Explicit accumulated ends replace the stored ones.
    axe.SetCurrentRange(10, 20, 1, 90);
    EXPECT_DOUBLE_EQ(axe.dataMin(), 1);
    EXPECT_DOUBLE_EQ(axe.dataMax(), 90);
    // A current range beyond the float range is not taken.
    axe.SetCurrentRange(0, FLT_MAX);
    EXPECT_DOUBLE_EQ(axe.currentMax(), 20);
}

struct DecibelCase {
    const char* name;
    int scale;
    bool valuesInDecibel;
    int rangeMode;
    double span;
    double lo, hi;
    double fullLo, fullHi;
};

// Levels are rounded up by the span's step; the low end is the span below
// it or, without a span, the decades under the top.
TEST(AxisRange, DecibelAndLogarithmicFullRange)
{
    const double tenDb = std::sqrt(10.0); // 10 dB above 1
    // A level is 20 * log10(value), so fixed ends of 0.01 and 100 become -40 and 40 dB. On the
    // logarithmic scale the ends stay values: the span of 20 dB gives levels from -10 to 10, which
    // are turned back into 1/sqrt(10) and sqrt(10). Where the input is already in levels, 57 is
    // rounded up to 60 and the span of 60 puts the low end at 0.
    const DecibelCase cases[] = {
        {"dB, decades under the top", 2, false, 1, 0, 0, 1, -20, 1},
        {"dB, span", 2, false, 1, 40, 0.001, 1, -20, 20},
        {"dB, no data", 2, false, 1, 0, 0, 0, -20, 1},
        {"dB, fixed", 2, false, 2, 0, 0.01, 100, -40, 40},
        {"levels, span 60", 2, true, 1, 60, 0, 57, 0, 60},
        {"levels, no span", 2, true, 1, 0, 0, 57, 18, 58},
        {"log, fixed", 1, false, 2, 0, 0.01, 100, 0.01, 100},
        {"log, span", 1, false, 1, 20, 0.5, 1, 1 / tenDb, tenDb}, // levels -10 .. 10 dB
    };
    for (const DecibelCase& c : cases) {
        Axe axe;
        axe.SetRangeMode(c.rangeMode);
        axe.SetDecibelSpan(c.span);
        axe.SetScale(c.scale, c.valuesInDecibel);
        if (c.rangeMode == kRangeFixed)
            axe.SetFixedRange(c.lo, c.hi);
        else
            axe.SetCurrentRange(c.lo, c.hi);
        ExpectFull(axe, c.fullLo, c.fullHi, c.name);
    }
}

TEST(AxisRange, ScaleSettingOfLevelsStaysLinear)
{
    Axe axe;
    // Data that are already levels must not go through the logarithm again, so the decibel request
    // is remembered in decibelData while the scale itself stays linear.
    axe.SetScale(kScaleDecibel, true);
    EXPECT_TRUE(axe.decibelData());
    EXPECT_EQ(axe.scale(), kScaleLinear);
    axe.SetScale(kScaleDecibel, false);
    EXPECT_FALSE(axe.decibelData());
    EXPECT_EQ(axe.scale(), kScaleDecibel);
    // The value transform turns a measured value into its level.
    EXPECT_NEAR(axe.valueTransform()->ApplyForward(100), 40, 1e-12);
    // ValueFromAxis undoes the transform: 40 dB on the axis is the measured value 100.
    EXPECT_NEAR(axe.ValueFromAxis(40), 100, 1e-9);
}

TEST(AxisRange, UpdateCarriesTheWindowResetRestoresIt)
{
    Axe axe;
    axe.SetFixedRange(0, 100);
    // The window covers 20 to 40 percent of the full range. After doubling, the same share of 0 to
    // 200 is 40 to 80.
    axe.SetWindow(20, 40);
    axe.SetScaleFactor(2); // Update: same place in the new full range
    ExpectFull(axe, 0, 200);
    ExpectWindow(axe, 40, 80);
    axe.SetPixels(0, 400);
    ExpectWindow(axe, 40, 80);
    EXPECT_EQ(axe.ValueToPixel(30), 200); // 60 on the axis, middle of the window

    axe.SetNiceRange(false); // Reset
    ExpectWindow(axe, 0, 200);
}

TEST(AxisRange, IndexRangeIsAFixedLinearRangeOfRecords)
{
    Axe axe;
    // The decibel scale, the factor and the phase flag are set only to show that SetIndexRange
    // overrides them; a factor of 3 still in force would give 9 to 30.
    axe.SetScale(kScaleDecibel, false);
    axe.SetScaleFactor(3);
    axe.SetPhase(true);
    axe.SetIndexRange(3, 9);
    EXPECT_EQ(axe.scale(), kScaleLinear);
    EXPECT_FALSE(axe.phase());
    EXPECT_EQ(axe.pixelShift(), 1);
    // Records 3 to 9 need a range up to 10, one unit for each record including the last.
    ExpectFull(axe, 3, 10);
    ExpectWindow(axe, 3, 10);
}

TEST(AxisPixels, PixelMappingsOfEveryScale)
{
    Axe linear;
    linear.SetFixedRange(0, 100);
    // Start and end pixels may run downwards, as screen rows do: 25 lies a quarter of the way from
    // 200 to 0, at 150. The shift is added afterwards, and the inverse takes it off again.
    linear.SetPixels(200, 0); // vertical
    EXPECT_EQ(linear.ValueToPixel(0), 200);
    EXPECT_EQ(linear.ValueToPixel(25), 150);
    linear.SetPixelShift(5);
    EXPECT_EQ(linear.ValueToPixel(25), 155);
    EXPECT_NEAR(linear.axisToPixel()->ApplyInverse(155), 25, 1e-12);

    Axe log;
    log.SetScale(kScaleLog, false);
    log.SetFixedRange(1, 100);
    log.SetPixels(0, 400);
    // 10 is the middle of 1 to 100 in decades, hence the middle pixel.
    EXPECT_EQ(log.ValueToPixel(10), 200);
    EXPECT_EQ(log.axisToPixel()->ApplyForwardRounded(10), 200);
    EXPECT_NEAR(log.axisToPixel()->ApplyInverse(300), std::pow(10.0, 1.5), 1e-9);

    Axe db;
    db.SetScale(kScaleDecibel, false);
    db.SetFixedRange(0.01, 100); // -40 .. 40 dB
    db.SetPixels(0, 400);
    // ValueToPixel takes a measured value, and 1 is 0 dB, the middle of the axis. The axisToPixel
    // mapping below takes the level itself: 20 dB is 60 of the 80 dB, so pixel 300.
    EXPECT_EQ(db.ValueToPixel(1), 200);
    EXPECT_EQ(db.axisToPixel()->ApplyForwardRounded(20), 300);
}

TEST(AxisPixels, NoPixelsForANanRange)
{
    Axe axe;
    axe.SetFixedRange(0, 100);
    axe.SetPixels(0, 100);
    EXPECT_TRUE(axe.PixelsValid());
    // Pixels are reported invalid while zooming is off and become valid again once it is on,
    // before the NaN factor spoils the range itself.
    axe.SetZoomable(false);
    EXPECT_FALSE(axe.PixelsValid());
    axe.SetZoomable(true);
    axe.SetScaleFactor(std::numeric_limits<double>::quiet_NaN());
    EXPECT_FALSE(axe.PixelsValid());
}

// winLo and winHi are the window before the action, lo and hi the window after it. The actions are
// lambdas without captures, which convert to a plain function pointer.
struct ZoomCase {
    const char* name;
    double fullLo, fullHi;
    double winLo, winHi;
    void (*action)(Axe&);
    double lo, hi;
};

// Zooms halve or double the window about an anchor (zero at an end of a
// linear range at zero, else the middle), moves go by a fifth; the window
// stays inside the full range.
TEST(AxisZoom, ZoomsMovesAndScrolls)
{
    // A window that would leave the full range is shifted back and keeps its width. Zooming in at
    // 80 gives 55 to 105, moved to 50 to 100; scrolling to 99 centres on it as 89 to 109, moved to
    // 80 to 100. Only a window wider than the full range is cut to it. DBL_MAX stands for no
    // value: ZoomInAt then acts as ZoomIn, and ScrollToValue does nothing.
    const ZoomCase cases[] = {
        {"zoom in from zero", 0, 100, 0, 100, [](Axe& a) { a.ZoomIn(); }, 0, 50},
        {"zoom out to zero", 0, 100, 0, 50, [](Axe& a) { a.ZoomOut(); }, 0, 100},
        {"zoom in to zero", -100, 0, -100, 0, [](Axe& a) { a.ZoomIn(); }, -50, 0},
        {"zoom out from zero", -100, 0, -50, 0, [](Axe& a) { a.ZoomOut(); }, -100, 0},
        {"zoom in, middle", 10, 110, 10, 110, [](Axe& a) { a.ZoomIn(); }, 35, 85},
        {"zoom out, middle", 10, 110, 35, 85, [](Axe& a) { a.ZoomOut(); }, 10, 110},
        {"zoom out at full", 0, 100, 0, 100, [](Axe& a) { a.ZoomOut(); }, 0, 100},
        {"zoom in at value", 0, 100, 0, 100, [](Axe& a) { a.ZoomInAt(80); }, 50, 100},
        {"zoom out at value", 0, 100, 50, 100, [](Axe& a) { a.ZoomOutAt(60); }, 0, 100},
        {"zoom in at no value", 0, 100, 0, 100, [](Axe& a) { a.ZoomInAt(DBL_MAX); }, 0, 50},
        {"move up at the top", 0, 100, 50, 100, [](Axe& a) { a.MoveUp(); }, 50, 100},
        {"move down", 0, 100, 50, 100, [](Axe& a) { a.MoveDown(); }, 40, 90},
        {"move down at the bottom", 0, 100, 5, 55, [](Axe& a) { a.MoveDown(); }, 0, 50},
        {"move up", 0, 100, 0, 50, [](Axe& a) { a.MoveUp(); }, 10, 60},
        {"scroll inside", 0, 100, 20, 40, [](Axe& a) { a.ScrollToValue(30); }, 20, 40},
        {"scroll outside", 0, 100, 0, 20, [](Axe& a) { a.ScrollToValue(50); }, 40, 60},
        {"scroll to the end", 0, 100, 0, 20, [](Axe& a) { a.ScrollToValue(99); }, 80, 100},
        {"scroll to no value", 0, 100, 0, 20, [](Axe& a) { a.ScrollToValue(DBL_MAX); }, 0, 20},
        {"window beyond the top", 0, 100, 0, 100, [](Axe& a) { a.SetWindow(90, 130); }, 60, 100},
        {"window wider than all", 0, 100, 0, 100, [](Axe& a) { a.SetWindow(-50, 200); }, 0, 100},
    };
    for (const ZoomCase& c : cases) {
        Axe axe;
        axe.SetPixels(0, 500);
        axe.SetFixedRange(c.fullLo, c.fullHi);
        axe.SetWindow(c.winLo, c.winHi);
        // Confirms the starting window was taken as given, so a failure after the action is not
        // due to the setup.
        ExpectWindow(axe, c.winLo, c.winHi, c.name);
        c.action(axe);
        ExpectWindow(axe, c.lo, c.hi, c.name);
        EXPECT_GE(axe.windowMin(), axe.fullMin()) << c.name;
        EXPECT_LE(axe.windowMax(), axe.fullMax()) << c.name;
    }
}

TEST(AxisZoom, RefusedWhenNotZoomable)
{
    Axe axe;
    axe.SetFixedRange(0, 100);
    axe.SetZoomable(false);
    axe.ZoomIn();
    axe.ZoomInAt(30);
    ExpectWindow(axe, 0, 100);
    axe.SetZoomable(true);
    axe.ZoomIn();
    axe.SetZoomable(false); // a Reset: the window is the full range again
    ExpectWindow(axe, 0, 100);
}

TEST(AxisZoom, LogarithmicZoomAnchorsAtTheLowEnd)
{
    Axe axe;
    axe.SetScale(kScaleLog, false);
    axe.SetFixedRange(1, 1000);
    axe.SetPixels(0, 300);
    // Half the width, 499.5, about the middle would start below 1, so the window is pushed up
    // against the low end and becomes 1 to 500.5.
    axe.ZoomIn(); // the window is linear in values: 1 +- 999 / 4
    ExpectWindow(axe, 1, 500.5);
    axe.ZoomInAt(-5); // no position on a logarithmic axis: as ZoomIn
    ExpectWindow(axe, 1, 250.75);
    axe.ScrollToValue(-1); // nothing to scroll to
    ExpectWindow(axe, 1, 250.75);
    // The upper end, 262.4375, passes the previous window's 250.75; only the full range up to 1000
    // limits it.
    axe.ZoomInAt(200); // 200 +- 249.75 / 4
    ExpectWindow(axe, 137.5625, 262.4375);
}

// Stores the proposed windows in call order and applies none of them, so the test can tell a
// proposal from a change of the axis.
class RecordingFeedback : public AxeFeedbackI
{
  public:
    void SetAxisWindow(Axe* axis, double low, double high) override { calls.push_back({axis, low, high}); }
    struct Call {
        Axe* axis;
        double low, high;
    };
    std::vector<Call> calls;
};

TEST(AxisZoom, DragAndWheelProposeWindowsToTheFeedback)
{
    Axe axe;
    axe.SetFixedRange(0, 100);
    axe.SetPixels(0, 100);
    axe.BeginDrag();
    axe.DragPixels(50, 40); // nothing to tell without a feedback
    axe.WheelZoom(50, 2);

    RecordingFeedback feedback;
    axe.SetFeedback(&feedback);
    // Remembers the window 0 to 100 as the base of the drag; the window set next changes only how
    // many values a pixel is worth.
    axe.BeginDrag();
    axe.SetWindow(0, 50); // the drag works from the window where it began
    axe.DragPixels(50, 40);
    ASSERT_EQ(feedback.calls.size(), 1u);
    EXPECT_EQ(feedback.calls[0].axis, &axe);
    // (0, 50) now spans the 100 pixels: 10 pixels are 5 values.
    EXPECT_DOUBLE_EQ(feedback.calls[0].low, 5);
    // The proposal keeps the base's width of 100 and may pass the full range, here by 5; it is not
    // limited before it reaches the feedback.
    EXPECT_DOUBLE_EQ(feedback.calls[0].high, 105);

    // Factor 2 halves the 100 pixels to 50 about pixel 50. Pixels 25 and 75 are read in the
    // current window 0 to 50, not in the drag's base, which gives 12.5 and 37.5.
    axe.WheelZoom(50, 2); // pixels 25 and 75
    ASSERT_EQ(feedback.calls.size(), 2u);
    EXPECT_DOUBLE_EQ(feedback.calls[1].low, 12.5);
    EXPECT_DOUBLE_EQ(feedback.calls[1].high, 37.5);
    // The axis itself is left to the feedback.
    ExpectWindow(axe, 0, 50);
}

} // namespace
