#include "graphs/axis/axis.h"
#include "graphs/axis/axislabels.h"
#include "graphs/axis/ticks.h"
#include "graphs/axis/valuescreator.h"

#include "core/base/filetimes.h"
#include "tests/graphs/axis/fakemeasurer.h"
#include "text/datetexts.h"
#include "text/formatsettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <memory>
#include <vector>

namespace
{

using axistest::FixedWidthMeasurer;

struct Tick {
    const wchar_t* text;
    int position;
};

// The labels in the order of their positions.
std::vector<AxeLabel> ByPosition(std::vector<AxeLabel> list)
{
    std::stable_sort(list.begin(), list.end(),
                     [](const AxeLabel& a, const AxeLabel& b) { return a.position < b.position; });
    return list;
}

void ExpectTicks(const std::vector<AxeLabel>& list, const std::vector<Tick>& expected, const char* what)
{
    const std::vector<AxeLabel> sorted = ByPosition(list);
    ASSERT_EQ(sorted.size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(sorted[i].text, CString(expected[i].text)) << what << " #" << i;
        EXPECT_EQ(sorted[i].position, expected[i].position) << what << " #" << i;
    }
}

// The default format settings (24-hour clock, day.month.year) for texts
// made by the value formatters.
class TickGenerators : public ::testing::Test
{
  protected:
    FixedWidthMeasurer dc;
    AxeLabels labels;
    ScopedFormatSettings settings{FormatSettings()};
};

struct LinearCase {
    const char* name;
    int start, end;
    double lo, hi;
    int style;
    std::vector<Tick> ticks;
};

// Room for n labels is the axis length over the probe width (30 pixels).
TEST_F(TickGenerators, LinearSteps)
{
    const LinearCase cases[] = {
        {"room for 8: step 20",
         0,
         240,
         0,
         100,
         kStylePlain,
         {{L"0", 0}, {L"20", 48}, {L"40", 96}, {L"60", 144}, {L"80", 192}, {L"100", 240}}},
        {"phase: step 90",
         0,
         180,
         0,
         360,
         kStylePhase,
         {{L"0", 0}, {L"90", 45}, {L"180", 90}, {L"270", 135}, {L"360", 180}}},
        {"too wide for step 2: step 5",
         0,
         150,
         10000,
         10010,
         kStylePlain,
         {{L"10000", 0}, {L"10005", 75}, {L"10010", 150}}},
        {"up to one",
         0,
         300,
         0,
         2,
         kStyleUpToOne,
         {{L"0.0", 0}, {L"0.2", 30}, {L"0.4", 60}, {L"0.6", 90}, {L"0.8", 120}, {L"1.0", 150}}},
        {"decibels: multiples of ten",
         0,
         300,
         -40,
         0,
         kStyleDecibel,
         {{L"-40", 0}, {L"-30", 75}, {L"-20", 150}, {L"-10", 225}, {L"0", 300}}},
        // Room for 6 at one and a half text heights.
        {"vertical",
         100,
         0,
         0,
         10,
         kStylePlain,
         {{L"10", 0}, {L"8", 20}, {L"6", 40}, {L"4", 60}, {L"2", 80}, {L"0", 100}}},
    };
    for (const LinearCase& c : cases) {
        labels.DrawLinear(dc, c.start, c.end, c.lo, c.hi, c.style);
        EXPECT_EQ(labels.mode, kLabelsLinear) << c.name;
        ExpectTicks(labels.list, c.ticks, c.name);
    }
}

TEST_F(TickGenerators, LinearZeroIsEmphasisedAndEndsStayInside)
{
    labels.DrawLinear(dc, 0, 240, 0, 100, kStylePlain);
    const std::vector<AxeLabel> sorted = ByPosition(labels.list);
    ASSERT_EQ(sorted.size(), 6u);
    EXPECT_TRUE(sorted[0].emphasis);
    EXPECT_EQ(sorted[0].start, -3); // a horizontal axis lets its first label stick out
    for (size_t i = 1; i < sorted.size(); ++i)
        EXPECT_FALSE(sorted[i].emphasis);
    EXPECT_EQ(sorted[5].start, 222); // "100" ends at the last pixel
}

TEST_F(TickGenerators, EnsuredEndLabelsWhenFewerThanFourFit)
{
    labels.ensureEndLabels = true;
    labels.DrawLinear(dc, 0, 60, -7, 13, kStylePlain);
    ExpectTicks(labels.list, {{L"-7", 0}, {L"0", 21}, {L"13", 60}}, "ends");
    const std::vector<AxeLabel> sorted = ByPosition(labels.list);
    EXPECT_FALSE(sorted[0].emphasis);
    EXPECT_TRUE(sorted[1].emphasis);
    EXPECT_EQ(sorted[0].start, -6);
    EXPECT_EQ(sorted[2].start, 54);

    labels.ensureEndLabels = false;
    labels.DrawLinear(dc, 0, 60, -7, 13, kStylePlain);
    ExpectTicks(labels.list, {{L"0", 21}, {L"10", 51}}, "without");
}

TEST_F(TickGenerators, AShortVerticalAxisKeepsItsEndsWhereTheyStayApart)
{
    // Stacked panes, whose layout leaves room past their ends.
    labels.endsMayOverhang = true;
    struct Case {
        int start, end;
        double lo, hi;
        std::vector<Tick> ticks;
        const char* what;
    };
    const Case cases[] = {
        {41, 22, 0, 8, {{L"8", 22}, {L"0", 41}}, "the nice steps leave only 0"},
        // 0 would overlap both ends.
        {41, 22, -180, 180, {{L"180", 22}, {L"-180", 41}}, "a phase pane"},
    };
    for (const Case& c : cases) {
        labels.endsWhenShort = false;
        labels.DrawLinear(dc, c.start, c.end, c.lo, c.hi, kStylePlain);
        EXPECT_LT(labels.list.size(), 2u) << c.what; // the steps alone leave it unreadable
        labels.endsWhenShort = true;
        labels.DrawLinear(dc, c.start, c.end, c.lo, c.hi, kStylePlain);
        ExpectTicks(labels.list, c.ticks, c.what);
    }

    // Ends that would overlap each other: the steps' labels stay.
    labels.endsWhenShort = false;
    labels.DrawLinear(dc, 30, 22, 0, 8, kStylePlain);
    const std::vector<AxeLabel> before = labels.list;
    labels.endsWhenShort = true;
    labels.DrawLinear(dc, 30, 22, 0, 8, kStylePlain);
    ASSERT_EQ(labels.list.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(labels.list[i].text, before[i].text);
}

// Any short axis shows its two ends where they stand inside it apart; where
// they cannot, or would read alike, the steps' labels stay.
TEST_F(TickGenerators, AShortAxisShowsItsEndsInsideIt)
{
    struct Case {
        int start, end;
        double lo, hi;
        std::vector<std::wstring> texts; // by position
        const char* what;
    };
    const Case cases[] = {
        {46, 22, -80, 80, {L"80", L"-80"}, "a time graph's symmetric range: 0 alone from the steps"},
        {46, 22, 0, 8, {L"8", L"0"}, "a spectrum's range"},
        {41, 22, 0, 8, {L"0"}, "too short for both inside"},
    };
    for (const Case& c : cases) {
        labels.DrawLinear(dc, c.start, c.end, c.lo, c.hi, kStylePlain);
        std::vector<std::wstring> texts;
        for (const AxeLabel& label : ByPosition(labels.list)) {
            texts.push_back(label.text.str());
            EXPECT_GE(label.start, c.end) << c.what;
            EXPECT_LE(label.start + dc.Measure(label.text).cy, c.start + 1) << c.what;
        }
        EXPECT_EQ(texts, c.texts) << c.what;
    }
}

TEST_F(TickGenerators, NoLabelsWhenTheStepIsLostInTheRange)
{
    // Values near 1e20 are 16384 apart: a step of 2000 would not advance.
    labels.DrawLinear(dc, 0, 300, 1e20, 1e20 + 16384, kStylePlain);
    EXPECT_TRUE(labels.list.empty());
    labels.DrawLinear(dc, 0, 300, 5, 5, kStylePlain);
    EXPECT_TRUE(labels.list.empty());
}

TEST_F(TickGenerators, LogarithmicDecades)
{
    TransformLog1 log10(1.0, 1.0);
    // Four decades on 90 pixels: room for 3, every second decade.
    TransformLin3 fourDecades(22.5, 0.0, &log10);
    labels.DrawLog(dc, 0, 90, 1, 10000, fourDecades);
    EXPECT_EQ(labels.mode, kLabelsLog);
    ExpectTicks(labels.list, {{L"1", 0}, {L"100", 45}, {L"10000", 90}}, "every second decade");

    // Two decades on 600 pixels: 1, 2 and 5 in every decade.
    TransformLin3 wide(300.0, 0.0, &log10);
    labels.DrawLog(dc, 0, 600, 1, 100, wide);
    ExpectTicks(labels.list,
                {{L"1", 0}, {L"2", 90}, {L"5", 210}, {L"10", 300}, {L"20", 390}, {L"50", 510}, {L"100", 600}},
                "1-2-5");

    // On 60 pixels the 2 and 5 do not fit: decades only.
    TransformLin3 narrow(30.0, 0.0, &log10);
    labels.DrawLog(dc, 0, 60, 1, 100, narrow);
    ExpectTicks(labels.list, {{L"1", 0}, {L"10", 30}, {L"100", 60}}, "decades");
}

TEST_F(TickGenerators, OrderNumbers)
{
    labels.DrawOrders(dc, 0, 300, 0, 5);
    EXPECT_EQ(labels.mode, kLabelsOrders);
    ExpectTicks(labels.list, {{L"1/2", 30}, {L"1", 60}, {L"2", 120}, {L"3", 180}, {L"4", 240}, {L"5", 300}},
                "orders");
    // Without the half order and with labels too close: those that do not
    // fit are dropped, the others stay.
    labels.DrawOrders(dc, 0, 40, 1, 5);
    ExpectTicks(labels.list, {{L"1", 0}, {L"3", 20}, {L"5", 40}}, "crowded");
}

TEST_F(TickGenerators, Seconds)
{
    // Room for 5 on 150 pixels: a raw step of 120 s becomes 300 s.
    labels.DrawSeconds(dc, 0, 150, 0, 600);
    EXPECT_EQ(labels.mode, kLabelsSeconds);
    const int32_t rangeClass = DurationClass(600);
    const int32_t stepClass = DurationClass(300);
    const std::vector<AxeLabel> sorted = ByPosition(labels.list);
    ASSERT_EQ(sorted.size(), 3u);
    const double values[] = {0, 300, 600};
    const int positions[] = {0, 75, 150};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sorted[i].text, AxisDurationText(values[i], rangeClass, stepClass)) << i;
        EXPECT_EQ(sorted[i].position, positions[i]) << i;
    }
    EXPECT_TRUE(sorted[0].emphasis);
}

sys::FILETIME Stamp(int year, int month, int day, int hour, int minute)
{
    sys::SYSTEMTIME st;
    st.wYear = static_cast<uint16_t>(year);
    st.wMonth = static_cast<uint16_t>(month);
    st.wDay = static_cast<uint16_t>(day);
    st.wHour = static_cast<uint16_t>(hour);
    st.wMinute = static_cast<uint16_t>(minute);
    sys::FILETIME ft;
    EXPECT_TRUE(sys::SystemTimeToFileTime(st, ft));
    return ft;
}

TEST_F(TickGenerators, DatesOnAHorizontalAxis)
{
    // Base 07:00:30, range 0 .. 3630 s: a raw step of 363 s becomes ten
    // minutes; the first tick is the hour, before the range. The tick at
    // 08:00 (pixel 295) would stick out over the end and is not shown.
    const sys::FILETIME base = k7700::add_seconds(30, Stamp(2024, 3, 1, 7, 0));
    labels.DrawDates(dc, 0, 300, 0, 3630, base);
    EXPECT_EQ(labels.mode, kLabelsDates);
    const std::vector<AxeLabel> sorted = ByPosition(labels.list);
    ASSERT_EQ(sorted.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        const sys::FILETIME tick = Stamp(2024, 3, 1, 7, 10 * (i + 1));
        EXPECT_EQ(sorted[i].text, TimeAxisLabelText(&tick, kTimeHoursMinutes)) << i;
        const double seconds = 600.0 * (i + 1) - 30;
        EXPECT_EQ(sorted[i].position, static_cast<int>(seconds * 300 / 3630 + 0.5)) << i;
    }
    EXPECT_EQ(sorted[0].text, CString(L"07:10"));

    // The first label may stick out over the start of a horizontal axis.
    labels.DrawDates(dc, 0, 300, 0, 3600, Stamp(2024, 3, 1, 7, 0));
    ASSERT_FALSE(labels.list.empty());
    EXPECT_EQ(labels.list[0].text, CString(L"07:00"));
    EXPECT_EQ(labels.list[0].position, 0);
    EXPECT_EQ(labels.list[0].start, -15);
}

TEST_F(TickGenerators, DatesOnAVerticalAxisWriteBothEnds)
{
    const sys::FILETIME base = Stamp(2024, 3, 1, 7, 0);
    labels.DrawDates(dc, 300, 0, 0, 3600, base);
    ASSERT_GE(labels.list.size(), 4u);
    const sys::FILETIME end = Stamp(2024, 3, 1, 8, 0);
    EXPECT_EQ(labels.list[0].text, FileTimeDateText(&base));
    EXPECT_EQ(labels.list[0].start, 290);
    EXPECT_EQ(labels.list[1].text, FileTimeTimeText(&base));
    EXPECT_EQ(labels.list[1].start, 280);
    EXPECT_EQ(labels.list[2].text, FileTimeTimeText(&end));
    EXPECT_EQ(labels.list[2].start, 0);
    EXPECT_EQ(labels.list[3].text, FileTimeDateText(&end));
    EXPECT_EQ(labels.list[3].start, 10);
    // Room for 20: five-minute ticks, only inside the open zone 24 .. 276.
    ASSERT_EQ(labels.list.size(), 4u + 11u);
    for (size_t i = 4; i < labels.list.size(); ++i) {
        EXPECT_GE(labels.list[i].position, 24);
        EXPECT_LE(labels.list[i].position, 276);
    }
    EXPECT_EQ(labels.list[4].position, 275); // 07:05
}

// ------------------------------------------------------------- the axis

TEST(AxisLabelsOfAnAxe, TheScaleChoosesTheGenerator)
{
    FixedWidthMeasurer dc;
    Axe linear;
    linear.SetFixedRange(0, 100);
    linear.SetPixels(0, 240);
    linear.DrawLabels(dc);
    EXPECT_EQ(linear.labels().mode, kLabelsLinear);
    EXPECT_EQ(linear.labels().list.size(), 6u);
    const int calls = dc.calls;
    linear.DrawLabels(dc); // unchanged: not drawn again
    EXPECT_EQ(dc.calls, calls);
    linear.SetScaleFactor(2); // new transforms: the labels are gone
    EXPECT_TRUE(linear.labels().list.empty());

    Axe orders;
    orders.SetLabelStyle(kStyleOrders);
    orders.SetFixedRange(0, 5);
    orders.SetPixels(0, 300);
    orders.DrawLabels(dc);
    EXPECT_EQ(orders.labels().mode, kLabelsOrders);
    EXPECT_EQ(orders.labels().list.size(), 6u);

    Axe log;
    log.SetScale(kScaleLog, false);
    log.SetFixedRange(1, 10000);
    log.SetPixels(0, 90);
    log.DrawLabels(dc);
    EXPECT_EQ(log.labels().mode, kLabelsLog);
    ExpectTicks(log.labels().list, {{L"1", 0}, {L"100", 45}, {L"10000", 90}}, "log axis");

    Axe db;
    db.SetScale(kScaleDecibel, false);
    db.SetFixedRange(0.01, 1); // -40 .. 0 dB
    db.SetPixels(0, 300);
    db.DrawLabels(dc);
    EXPECT_EQ(db.labels().mode, kLabelsLinear);
    ExpectTicks(db.labels().list, {{L"-40", 0}, {L"-30", 75}, {L"-20", 150}, {L"-10", 225}, {L"0", 300}},
                "dB axis");
}

// ------------------------------------------------------------ degrees

class PulseSource : public DegreesSource
{
  public:
    explicit PulseSource(std::vector<int> pulseAt, int samples = 100) : pulses_(samples, 0)
    {
        for (int i : pulseAt)
            pulses_[i] = 1;
        last = dataLast = samples - 1;
    }
    const uint8_t* Pulses() const override { return pulses_.data(); }
    int First() const override { return first; }
    int Last() const override { return last; }
    int DataFirst() const override { return dataFirst; }
    int DataLast() const override { return dataLast; }
    bool AnglesAgainstRotation() const override { return against; }

    int first = 0, last = 0, dataFirst = 0, dataLast = 0;
    bool against = false;

  private:
    std::vector<uint8_t> pulses_;
};

TEST(AxisDegreeLabels, ZeroAtEveryPulseAndAnglesBetween)
{
    FixedWidthMeasurer dc;
    PulseSource source({10, 50, 90});
    Axe axe;
    axe.SetFixedRange(0, 99);
    axe.SetPixels(0, 396); // 4 pixels per sample
    auto creator = std::make_unique<AxeValuesCreatorDegrees>(&source);
    AxeValuesCreatorDegrees* degrees = creator.get();
    axe.labels().SetCreator(std::move(creator));
    axe.DrawLabels(dc);
    EXPECT_EQ(axe.labels().mode, kLabelsByCreator);
    // 160 pixels per revolution, room for 6 labels of "8888": every 90 degrees.
    ExpectTicks(axe.labels().list,
                {{L"0", 40},
                 {L"90", 80},
                 {L"180", 120},
                 {L"270", 160},
                 {L"0", 200},
                 {L"90", 240},
                 {L"180", 280},
                 {L"270", 320},
                 {L"0", 360}},
                "revolutions");
    EXPECT_TRUE(axe.labels().list[0].emphasis);
    EXPECT_FALSE(axe.labels().list[1].emphasis);

    // Cached while nothing changes.
    const int calls = dc.calls;
    axe.DrawLabels(dc);
    EXPECT_EQ(dc.calls, calls);
    source.against = true;
    degrees->Invalidate();
    axe.DrawLabels(dc);
    EXPECT_GT(dc.calls, calls);
    EXPECT_EQ(ByPosition(axe.labels().list)[1].text, CString(L"-90"));

    EXPECT_DOUBLE_EQ(axe.labels().ToAxis(30), 180);
    EXPECT_DOUBLE_EQ(axe.labels().ToAxis(60), 90);
    EXPECT_EQ(axe.labels().ToAxis(95), DBL_MAX); // no pulse after
    EXPECT_EQ(axe.labels().ToAxis(DBL_MAX), DBL_MAX);
}

struct DegreeAxisCase {
    const char* name;
    std::vector<int> pulses; // samples 0 .. 99 with data
    double lo, hi;           // the visible samples
    int pixels;              // the axis' last pixel
    bool against;
    std::vector<Tick> ticks;
};

TEST(AxisDegreeLabels, EveryLabelDiffersFromItsNeighbours)
{
    const DegreeAxisCase cases[] = {
        // 20 pixels a turn: too narrow for angles within it, so the pulses
        // count the angle turned, every second one as "3240 " needs 30.
        {"narrow turns",
         {5, 15, 25, 35, 45, 55, 65, 75, 85, 95},
         0,
         99,
         198,
         false,
         {{L"0", 10}, {L"720", 50}, {L"1440", 90}, {L"2160", 130}, {L"2880", 170}}},
        // A run-up whose narrowest turn (80 pixels) still holds two labels:
        // one step (180) for every turn.
        {"run-up, wide turns",
         {5, 45, 75, 95},
         0,
         99,
         396,
         false,
         {{L"0", 20}, {L"180", 100}, {L"0", 180}, {L"180", 240}, {L"0", 300}, {L"180", 340}, {L"0", 380}}},
        // A run-up whose last turns shrink to 30 and 14 pixels: counted
        // angles over the whole axis, never a row of zeros; "1440" under
        // the last pulse (194) would run past the axis' end.
        {"run-up, narrowing turns", {5, 45, 75, 90, 97}, 0, 99, 198, false, {{L"0", 10}, {L"720", 150}}},
        // Moved on by half the record: the count still starts at the first
        // pulse with data (sample 5), shown against the rotation.
        {"moved view",
         {5, 15, 25, 35, 45, 55, 65, 75, 85, 95},
         50,
         99,
         98,
         true,
         {{L"-2160", 30}, {L"-2880", 70}}},
    };
    FixedWidthMeasurer dc;
    for (const DegreeAxisCase& c : cases) {
        PulseSource source(c.pulses);
        source.first = static_cast<int>(c.lo);
        source.last = static_cast<int>(c.hi);
        source.against = c.against;
        Axe axe;
        axe.SetFixedRange(c.lo, c.hi);
        axe.SetPixels(0, c.pixels);
        axe.labels().SetCreator(std::make_unique<AxeValuesCreatorDegrees>(&source));
        axe.DrawLabels(dc);
        ExpectTicks(axe.labels().list, c.ticks, c.name);
    }

    PulseSource single({40});
    Axe one;
    one.SetFixedRange(0, 99);
    one.SetPixels(0, 99);
    one.labels().SetCreator(std::make_unique<AxeValuesCreatorDegrees>(&single));
    one.DrawLabels(dc);
    ExpectTicks(one.labels().list, {{L"0", 40}}, "single pulse");
    EXPECT_EQ(one.labels().ToAxis(50), DBL_MAX);
}

} // namespace
