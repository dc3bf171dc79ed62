/*
 * Checks where axis labels go and how their values are written, using a measurer with equally wide
 * characters so that the expected pixels can be worked out by hand. Begin takes the pixel extent
 * and value range and clears the earlier labels. The placement tests then pass labels through
 * Place one after another, and a label put on the list reserves room that the following ones must
 * respect. The precision tests call SetPrecision before FormatLabelValue, because the decimals and
 * exponent it derives stay in the AxeLabels object and shape the text.
 */
#include "graphs/axis/axislabels.h"

#include "tests/graphs/axis/fakemeasurer.h"
#include "text/numberformat.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace
{

using axistest::FixedWidthMeasurer;

// The start is not set here: Place works it out by centring the measured text on position, so
// "100" (18 pixels) at 298 starts at 289.
AxeLabel Label(const wchar_t* text, int position, bool emphasis = false)
{
    AxeLabel label;
    label.text = text;
    label.position = position;
    label.emphasis = emphasis;
    return label;
}

// A horizontal axis from pixel 0 to 300 with 6-pixel characters: labels
// keep 5 pixels free on each side.
class AxisLabelPlacement : public ::testing::Test
{
  protected:
    // True does not mean that the label is in the list: Place also returns true for a label it
    // drops or parks at an end. False means that it ran into reserved room or that its end slot
    // was taken.
    bool PlaceAt(const wchar_t* text, int position, bool clampEnds = false, bool lenient = false)
    {
        labels.current = Label(text, position);
        return labels.Place(clampEnds, lenient);
    }

    FixedWidthMeasurer dc;
    AxeLabels labels;
};

TEST_F(AxisLabelPlacement, BeginMeasuresTheProbeAndRefusesEmptyRanges)
{
    // A leftover label shows that Begin empties the list even when it then refuses the range.
    labels.list.push_back(Label(L"old", 3));
    EXPECT_FALSE(labels.Begin(dc, 0, 300, 10, 5)); // lo > hi
    EXPECT_TRUE(labels.list.empty());
    // An axis without length, both ends on pixel 100, is refused although its value range is fine.
    EXPECT_FALSE(labels.Begin(dc, 100, 100, 0, 1));
    EXPECT_FALSE(labels.Begin(dc, 0, 300, 0, DBL_MAX * 2)); // not finite

    ASSERT_TRUE(labels.Begin(dc, 0, 300, 0, 100));
    EXPECT_TRUE(labels.ascending);
    // The probe is five characters of 6 pixels; on a horizontal axis this width is also the pitch.
    EXPECT_EQ(labels.probeWidth, 30);
    EXPECT_EQ(labels.textHeight, 10);
    EXPECT_EQ(labels.pitch, 30);
    EXPECT_EQ(labels.gap, 5);

    // Running from pixel 200 down to 0 makes the axis vertical, so the pitch comes from the text
    // height: 1.5 x 10 = 15.
    ASSERT_TRUE(labels.Begin(dc, 200, 0, 0, 100));
    EXPECT_FALSE(labels.ascending);
    EXPECT_EQ(labels.pitch, 15); // one and a half text heights
    EXPECT_EQ(labels.gap, 0);
}

TEST_F(AxisLabelPlacement, LabelsOutsideTheAxisAreDroppedQuietly)
{
    ASSERT_TRUE(labels.Begin(dc, 0, 300, 0, 100));
    EXPECT_TRUE(PlaceAt(L"5", 301));
    EXPECT_TRUE(PlaceAt(L"5", -1));
    EXPECT_TRUE(labels.list.empty());
}

TEST_F(AxisLabelPlacement, LabelsStickingOutAreParkedOncePerEnd)
{
    // A parked label is held in lowEnd or highEnd instead of the list, and the first one to arrive
    // keeps the slot.
    ASSERT_TRUE(labels.Begin(dc, 0, 300, 0, 100));
    EXPECT_TRUE(PlaceAt(L"100", 2)); // starts at -7: parked at the low end
    EXPECT_TRUE(labels.list.empty());
    EXPECT_EQ(labels.lowEnd.text, CString(L"100"));
    EXPECT_FALSE(PlaceAt(L"200", 1)); // the slot is taken

    EXPECT_TRUE(PlaceAt(L"900", 298)); // ends at 307: parked at the high end
    EXPECT_EQ(labels.highEnd.text, CString(L"900"));
    EXPECT_FALSE(PlaceAt(L"950", 299));
}

TEST_F(AxisLabelPlacement, EndLabelsAreKeptInsideTheAxis)
{
    ASSERT_TRUE(labels.Begin(dc, 0, 300, 0, 100));
    // With clampEnds the label is not parked: its text would span 289 to 307 and is shifted back
    // by 7 pixels, while position still marks the value at 298.
    ASSERT_TRUE(PlaceAt(L"100", 298, true));
    ASSERT_EQ(labels.list.size(), 1u);
    EXPECT_EQ(labels.list[0].start, 282); // its text ends exactly at pixel 300
    EXPECT_EQ(labels.list[0].position, 298);

    ASSERT_TRUE(labels.Begin(dc, 0, 300, 0, 100));
    // Without keepInside the centred start 298 - 9 = 289 stays, and the text runs 7 pixels past
    // the end.
    labels.keepInside = false;
    ASSERT_TRUE(PlaceAt(L"100", 298, true));
    EXPECT_EQ(labels.list[0].start, 289);
}

TEST_F(AxisLabelPlacement, SweepsReserveTheirLabelsAndAGap)
{
    ASSERT_TRUE(labels.Begin(dc, 0, 300, 0, 100));
    ASSERT_TRUE(PlaceAt(L"50", 150)); // 144 .. 156
    // The next label of the upward sweep may start at 156 + 5 = 161, and one of the downward sweep
    // must end by 144 - 5 = 139.
    EXPECT_EQ(labels.reservedLow, 161);
    EXPECT_EQ(labels.reservedHigh, 139);
    EXPECT_FALSE(PlaceAt(L"55", 165)); // starts at 159, inside the gap
    EXPECT_TRUE(PlaceAt(L"60", 170));  // starts at 164

    // Downward labels are checked by their end against reservedHigh, which the label at 120 then
    // lowers to 114 - 5 = 109.
    labels.upward = false;
    EXPECT_FALSE(PlaceAt(L"40", 140)); // ends at 146, beyond 139
    EXPECT_TRUE(PlaceAt(L"30", 120));  // 114 .. 126
    EXPECT_EQ(labels.reservedHigh, 109);
    EXPECT_EQ(labels.list.size(), 3u);
}

TEST_F(AxisLabelPlacement, VerticalAxisSweepsAndEndLabels)
{
    // Low values at the bottom (pixel 200), text height 10, no gap.
    ASSERT_TRUE(labels.Begin(dc, 200, 0, 0, 100));
    EXPECT_TRUE(PlaceAt(L"50", 100)); // 95 .. 105
    // Higher values have smaller pixels, so the bounds change sides: an upward label must end no
    // later than pixel 95, a downward one must start no earlier than 105. Touching is allowed
    // because the gap is 0.
    EXPECT_EQ(labels.reservedLow, 95);
    EXPECT_EQ(labels.reservedHigh, 105);
    EXPECT_FALSE(PlaceAt(L"51", 98));
    EXPECT_TRUE(PlaceAt(L"60", 80));
    labels.upward = false;
    EXPECT_TRUE(PlaceAt(L"40", 110)); // starts at 105
    // "40" moved the downward bound to 115, and this label would start at 103.
    EXPECT_FALSE(PlaceAt(L"45", 108));

    // A label over the bottom end goes to the low-value slot.
    EXPECT_TRUE(PlaceAt(L"1", 198));
    EXPECT_EQ(labels.lowEnd.text, CString(L"1"));

    // Without parked labels a vertical axis writes both ends itself.
    ASSERT_TRUE(labels.Begin(dc, 200, 0, 0, 100));
    // PlaceEndLabels writes the two range ends as text itself, so the precision has to be set
    // first; a step of 20 gives whole numbers.
    labels.SetPrecision(0, 100, 20);
    labels.PlaceEndLabels(0, 100);
    ASSERT_EQ(labels.list.size(), 2u);
    EXPECT_EQ(labels.list[0].text, CString(L"0"));
    EXPECT_EQ(labels.list[0].start, 190); // pushed inside: ends at 200
    EXPECT_EQ(labels.list[1].text, CString(L"100"));
    EXPECT_EQ(labels.list[1].start, 0);

    // A horizontal axis shows at its ends only what was parked there.
    ASSERT_TRUE(labels.Begin(dc, 0, 300, 0, 100));
    labels.PlaceEndLabels(0, 100);
    EXPECT_TRUE(labels.list.empty());
}

TEST_F(AxisLabelPlacement, PruneRemovesLabelsOutsideTheExtent)
{
    ASSERT_TRUE(labels.Begin(dc, 0, 300, 0, 100));
    // Labels on the end pixels 0 and 300 are kept, those one pixel outside go, and the rest keep
    // their order.
    labels.list = {Label(L"a", -1), Label(L"b", 0), Label(L"c", 150), Label(L"d", 300), Label(L"e", 301)};
    labels.Prune();
    ASSERT_EQ(labels.list.size(), 3u);
    EXPECT_EQ(labels.list[0].text, CString(L"b"));
    EXPECT_EQ(labels.list[2].text, CString(L"d"));

    // Here the start pixel is larger than the end pixel, so the test for being inside must work in
    // both directions.
    ASSERT_TRUE(labels.Begin(dc, 200, 10, 0, 100));
    labels.list = {Label(L"a", 201), Label(L"b", 200), Label(L"c", 10), Label(L"d", 9)};
    labels.Prune();
    ASSERT_EQ(labels.list.size(), 2u);
    EXPECT_EQ(labels.list[0].text, CString(L"b"));
    EXPECT_EQ(labels.list[1].text, CString(L"c"));
}

TEST_F(AxisLabelPlacement, UnchangedUntilInvalidated)
{
    // Drawing leaves behind the extent, range and mode it was made for. IsUnchanged compares its
    // arguments with them, and a single difference is enough to call for a new drawing.
    labels.DrawLinear(dc, 0, 240, 0, 100, kStylePlain);
    EXPECT_FALSE(labels.list.empty());
    EXPECT_TRUE(labels.IsUnchanged(0, 240, 0, 100, kLabelsLinear));
    EXPECT_FALSE(labels.IsUnchanged(0, 240, 0, 100, kLabelsLog));
    EXPECT_FALSE(labels.IsUnchanged(0, 241, 0, 100, kLabelsLinear));
    EXPECT_FALSE(labels.IsUnchanged(0, 240, 0, 99, kLabelsLinear));
    labels.Invalidate();
    EXPECT_TRUE(labels.list.empty());
    EXPECT_FALSE(labels.IsUnchanged(0, 240, 0, 100, kLabelsLinear));
}

// An axis range and step, the format SetPrecision should derive from them, and one value written
// in that format.
struct PrecisionCase {
    const char* name;
    bool vertical;
    double lo, hi, step;
    bool useFormatNumber;
    bool engineering;
    int decimals;
    const wchar_t* exponentText; // null: not checked
    double value;
    const wchar_t* text;
};

TEST(AxisLabelPrecision, DecimalsAndExponentsFollowTheStep)
{
    // A step of 5e7 gives the exponent e+06, so 5e7 reads 50e+06; a step of 2e8 up to 1e9 gives
    // e+09 and needs one decimal for 0.4e+09. Zero is written without an exponent. A range
    // starting at 0.5 costs a vertical axis one decimal, since it writes its ends itself: 4
    // becomes 4.0 there but stays 4 on a horizontal axis.
    const PrecisionCase cases[] = {
        {"whole steps", false, 0, 100, 20, false, false, 0, nullptr, 40, L"40"},
        {"quarters", false, 0, 1, 0.25, false, false, 2, nullptr, 0.5, L"0.50"},
        {"large", false, 0, 3e8, 5e7, false, true, 0, L"e+06", 5e7, L"50e+06"},
        {"large zero", false, 0, 3e8, 5e7, false, true, 0, L"e+06", 0, L"0"},
        {"small", false, 0, 0.0004, 0.0001, false, true, 0, L"e-06", 0.0004, L"400e-06"},
        {"huge tenths", false, 0, 1e9, 2e8, false, true, 1, L"e+09", 4e8, L"0.4e+09"},
        {"zeros", false, 0, 0, 1e-4, false, true, 0, L"e+00", 0, L"0"},
        {"vertical ends", true, 0.5, 10, 2, false, false, 1, nullptr, 4, L"4.0"},
        {"horizontal ends", false, 0.5, 10, 2, false, false, 0, nullptr, 4, L"4"},
        {"no step", false, 0, 10, 0, true, true, 0, nullptr, 2.5, L"2.5"},
    };
    for (const PrecisionCase& c : cases) {
        FixedWidthMeasurer dc;
        AxeLabels labels;
        // Begin comes first because the direction it finds decides whether the range ends count
        // for the decimals.
        ASSERT_TRUE(c.vertical ? labels.Begin(dc, 100, 0, 0, 1) : labels.Begin(dc, 0, 100, 0, 1));
        labels.SetPrecision(c.lo, c.hi, c.step);
        EXPECT_EQ(labels.useFormatNumber, c.useFormatNumber) << c.name;
        EXPECT_EQ(labels.engineering, c.engineering) << c.name;
        EXPECT_EQ(labels.decimals, c.decimals) << c.name;
        if (c.exponentText != nullptr) {
            EXPECT_EQ(labels.exponentText, CString(c.exponentText)) << c.name;
        }
        EXPECT_EQ(labels.FormatLabelValue(c.value), CString(c.text)) << c.name;
    }
}

TEST(AxisLabelPrecision, FormatNumberLabelsUseThreeDigits)
{
    AxeLabels labels;
    labels.useFormatNumber = true;
    for (double v : {0.00012345, 1234.5, 2.0, 1e8})
        EXPECT_EQ(labels.FormatLabelValue(v), FormatNumber(v, 3, true, true, true, false)) << v;
}

struct DecimalsCase {
    double x;
    int limit;
    int decimals;
};

TEST(AxisLabelPrecision, Decimals)
{
    // The result is the number of decimals x needs, capped by the limit: 0.25 needs 2, and
    // 0.1234567 is cut off at 6. 0.3 has no exact binary form and must still count as 1, so the
    // search has to tolerate rounding errors. 1e-7 shows no digit within six places and gives 0.
    const DecimalsCase cases[] = {
        {0.25, 6, 2},    {2, 6, 0},     {0.1234567, 6, 6}, {0.5, 0, 0}, {1e-7, 6, 0},
        {123.456, 2, 2}, {-0.05, 6, 2}, {100, 2, 0},       {0.1, 6, 1}, {0.3, 3, 1},
    };
    for (const DecimalsCase& c : cases)
        EXPECT_EQ(Decimals(c.x, c.limit), c.decimals) << c.x << " " << c.limit;
}

} // namespace
