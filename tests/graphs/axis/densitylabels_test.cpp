#include "graphs/axis/densitylabels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "graphs/axis/axis.h"
#include "tests/graphs/axis/fakemeasurer.h"

namespace
{

using axistest::FixedWidthMeasurer;

// A bin axis over bins lo..hi (the negative side runs from hi at the left
// to lo at the right) across 600 pixels.
struct BinAxis {
    Axe axis;
    BinAxis(int lo, int hi, bool positive)
    {
        axis.SetPixels(0, 600);
        if (positive)
            axis.SetIndexRange(lo, hi);
        else
            axis.SetIndexRange(hi, lo);
    }
};

double width_of(int interval, int bands)
{
    return std::log10(interval) / bands;
}

TEST(DensityLabels, EdgesAreTheBinBoundariesInTheMeasuredUnit)
{
    const double w = width_of(10, 10);
    const k7700::DensityCountMap bins{{25, 3}};
    const AxeValuesCreatorForDensity positive(&w, &bins, true), negative(&w, &bins, false);
    EXPECT_NEAR(positive.EdgeValue(0), 1.0, 1e-12);
    EXPECT_NEAR(positive.EdgeValue(1), 1.2589, 1e-4);
    // Bin 25 covers [316.23, 398.11); on the negative side (-398.11, -316.23].
    EXPECT_EQ(AxeValuesCreatorForDensity::EdgeText(positive.EdgeValue(25), 5), CString(L"316.23"));
    EXPECT_EQ(AxeValuesCreatorForDensity::EdgeText(positive.EdgeValue(26), 5), CString(L"398.11"));
    EXPECT_EQ(AxeValuesCreatorForDensity::EdgeText(negative.EdgeValue(26), 5), CString(L"-398.11"));
}

TEST(DensityLabels, EqualNeighbourTextsRaiseThePrecisionAndRebuildTheRun)
{
    // 60 bins a decade: E(0) = 1 and E(1) = 1.039 both read "1" at two
    // digits; the run is made again with three.
    const double w = width_of(10, 60);
    const k7700::DensityCountMap bins{{0, 5}};
    AxeValuesCreatorForDensity creator(&w, &bins, true);
    BinAxis bin(-1, 1, true);
    FixedWidthMeasurer dc;
    const std::vector<AxeLabel> labels = creator.CreateLabels(dc, bin.axis, -1, 1);
    EXPECT_EQ(creator.precision, 3);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0].text, CString(L"1"));
    EXPECT_TRUE(labels[0].emphasis);
    EXPECT_EQ(labels[1].text, CString(L"1.04"));
    EXPECT_FALSE(labels[1].emphasis);
    // The run ends: from five digits on equal texts stand.
    const double tiny = 1e-9;
    AxeValuesCreatorForDensity stuck(&tiny, &bins, true);
    EXPECT_EQ(stuck.CreateLabels(dc, bin.axis, -1, 1).size(), 2u);
    EXPECT_EQ(stuck.precision, 5);
}

TEST(DensityLabels, LabelsThatWouldTouchAreLeftOutOnEitherSide)
{
    // Two bins a doubling over 20 bins in 600 pixels: 30 pixels a bin,
    // texts of up to 4 characters (24 pixels) and a gap of 18 pixels.
    const double w = width_of(2, 2);
    k7700::DensityCountMap bins;
    for (int b = 0; b < 20; ++b)
        bins[b] = 1;
    FixedWidthMeasurer dc;
    for (bool positive : {true, false}) {
        SCOPED_TRACE(positive);
        AxeValuesCreatorForDensity creator(&w, &bins, positive);
        BinAxis bin(0, 19, positive);
        const std::vector<AxeLabel> labels = creator.CreateLabels(dc, bin.axis, 0, 20);
        ASSERT_GE(labels.size(), 5u);
        EXPECT_LT(labels.size(), 21u);
        EXPECT_EQ(labels.front().text, CString(positive ? L"1" : L"-1"));
        for (size_t k = 1; k < labels.size(); ++k) {
            const AxeLabel& a = labels[k - 1];
            const AxeLabel& b = labels[k];
            const int aWidth = a.text.GetLength() * axistest::kCharWidth;
            const int bWidth = b.text.GetLength() * axistest::kCharWidth;
            // Ascending bins run rightwards on the positive side and
            // leftwards on the negative one, never overlapping.
            if (positive)
                EXPECT_GE(b.start, a.start + aWidth + 3 * axistest::kCharWidth);
            else
                EXPECT_LE(b.start + bWidth, a.start);
        }
    }
}

TEST(DensityLabels, NoLabelRunsPastTheRightEndOfTheAxis)
{
    // The lowest edge stands at the right end on the negative side, the
    // highest on the positive one; both end at the axis' last pixel
    // instead of standing half past it.
    const double w = width_of(10, 2);
    const k7700::DensityCountMap bins{{0, 4}, {1, 2}, {5, 1}};
    FixedWidthMeasurer dc;
    for (bool positive : {true, false}) {
        SCOPED_TRACE(positive);
        AxeValuesCreatorForDensity creator(&w, &bins, positive);
        BinAxis bin(0, 6, positive);
        const std::vector<AxeLabel> labels = creator.CreateLabels(dc, bin.axis, 0, 6);
        ASSERT_FALSE(labels.empty());
        const int end = std::max(bin.axis.ValueToPixel(0), bin.axis.ValueToPixel(6));
        int rightmost = INT_MIN;
        for (const AxeLabel& label : labels)
            rightmost = std::max(rightmost, label.start + dc.Measure(label.text).cx);
        EXPECT_EQ(rightmost, end);
    }
}

} // namespace
