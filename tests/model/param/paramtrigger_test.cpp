// Trigger, duration and averaging parameters.

#include "core/base/recordsource.h"
#include "model/param/paramaveraging.h"
#include "model/param/paramenums.h"
#include "model/param/paramtrigger.h"
#include "model/param/paramwindowtimes.h"
#include "platform/sys/codepage.h"
#include "tests/model/param/param_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>

namespace
{

using namespace k7700;
using namespace param2test;

// ---------------------------------------------------------------- trigger

TEST(Param2TriggerTest, ATriggerNotOfferedCanOnlyBeSwitchedOff)
{
    bool on = false;
    ParamDstTrigControl p(&on, false);
    EXPECT_FALSE(p.IsVisible());
    // The refusal has to come before the write: the next check expects the field to be still off.
    EXPECT_EQ(refusal_of([&] { p.SetTyped(true); }), Refusal::InvalidValue);
    EXPECT_FALSE(on);

    // Written straight into the field, because SetTyped(true) is refused here. The row must then
    // appear, or the user could not switch the trigger off; once it is off the row hides again.
    on = true; // from an older record
    EXPECT_TRUE(p.IsVisible());
    EXPECT_NO_THROW(p.SetTyped(false));
    EXPECT_FALSE(p.IsVisible());
}

TEST(Param2TriggerTest, LevelAndThreshold)
{
    float level = 1.0f;
    ParamDstTrigLevel p(&level, kPrecision, Unit(UNIT_VOLT, kNoPrefix));
    EXPECT_EQ(name_of(p), L"Ampl Trig Level [V]");
    // The lower bound is exclusive: 0 is refused while 0.001 passes.
    EXPECT_EQ(refusal_of([&] { p.CheckTyped(0.0f); }), Refusal::InvalidValue);
    EXPECT_EQ(refusal_of([&] { p.CheckTyped(0.001f); }), Refusal::None);

    float threshold = 0.0f;
    // Stored in m/s, shown in mm/s.
    ParamDstTreshold t(&threshold, kPrecision, Unit(UNIT_M_S, kNoPrefix), Unit(UNIT_M_S, 5));
    t.SetDefault();
    // The default is infinity, which the list of offered values further down does not contain.
    EXPECT_EQ(threshold, std::numeric_limits<float>::infinity());
    EXPECT_EQ(name_of(t), L"Threshold [mm/s]");
    t.SetText(CString(L"2.5"));
    // Typed text is in the display unit and is converted before it is stored: 2.5 mm/s / 1000 =
    // 0.0025 m/s.
    EXPECT_FLOAT_EQ(threshold, 0.0025f);
    EXPECT_EQ(list_values<float>(t.GetAllowedValues(), -1.0f), (std::vector<float>{0.0f, -1.0f}));
}

// ---------------------------------------------------------------- durations in minutes

TEST(Param2DurationTest, RecordLengthIsTypedAndShownInTheChosenUnit)
{
    float minutes = 2.5f;
    int32_t unit = 1; // seconds
    ParamDstRecordLength p(&minutes, &unit, kPrecision, RecordLengthOptions{});

    // The field is in minutes whatever unit is chosen: 2.5 * 60 = 150 is shown, and the typed 90
    // is stored as 90 / 60 = 1.5.
    EXPECT_EQ(value_text(p), L"150");
    EXPECT_EQ(name_of(p), L"Length [seconds]");
    p.SetText(CString(L"90"));
    EXPECT_FLOAT_EQ(minutes, 1.5f);

    // Picking the unit entry "minutes" switches the unit, then takes the text.
    const VariableList list = p.GetAllowedValues();
    // Has to be an ASSERT, since list[1] is dereferenced below and a shorter list would be read
    // past its end.
    ASSERT_EQ(list.size(), 3u);
    CString title;
    EXPECT_EQ(p.GetTitle(title, *list[1]), CString(L"Length [minutes]"));
    // An entry equals the parameter only while its unit is the chosen one: false here with
    // seconds, true below once the unit is minutes.
    EXPECT_FALSE(p.EqualsEx(*list[1]));
    // The order matters: read while seconds were still chosen, "4" would be stored as 4 / 60,
    // about 0.067 minutes.
    p.SetTextEx(CString(L"4"), *list[1]);
    EXPECT_EQ(unit, 0);
    EXPECT_EQ(minutes, 4.0f);
    EXPECT_TRUE(p.EqualsEx(*list[1]));

    // 0 stands for no fixed length. The text becomes words and the title drops its unit, but the
    // settings text stays the number. 0 is also the inclusive lower bound, so -1 is refused.
    p.SetTyped(0.0f);
    EXPECT_EQ(value_text(p), L"manually stopped");
    EXPECT_EQ(name_of(p), L"Length");
    EXPECT_EQ(settings_text(p), L"0");
    EXPECT_EQ(refusal_of([&] { p.SetTyped(-1.0f); }), Refusal::MustBeGreaterOrEq);
}

TEST(Param2DurationTest, ALengthBeyondTheMediumIsShortenedWithAWarning)
{
    float minutes = 0.0f;
    int32_t unit = 0;
    // Times are in ticks of 100 ns, 600000000 to the minute. 90 minutes make 54000000000 ticks,
    // which does not fit 32 bits, hence the int64_t factor.
    const int64_t ninetyMinutes = int64_t{90} * 600000000;
    ParamDstRecordLength p(&minutes, &unit, kPrecision,
                           RecordLengthOptions{[&](int64_t& freeBytes, int64_t& time) {
                               freeBytes = 2500000000;
                               time = ninetyMinutes + 7 * 10000000; // 90 min 7 s
                           }});

    // The 120 minutes exceed the 90 min 7 s available, so the field gets 90, the whole minutes
    // that fit, and the 7 s are dropped. Unlike the other refusals in these tests, the warning
    // leaves a changed value behind.
    EXPECT_EQ(refusal_of([&] { p.SetTyped(120.0f); }), Refusal::Warning);
    EXPECT_EQ(minutes, 90.0f) << "shortened before the warning";
    EXPECT_EQ(refusal_of([&] { p.SetTyped(60.0f); }), Refusal::None);
    // The info text counts a megabyte as 1000000 bytes, so 2500000000 bytes give 2500 MB, and it
    // keeps the 7 s that the shortened length lost.
    EXPECT_EQ(info_text(p), L"Available space: 2500 MB / 01:30:07");
}

// The record's length as the recorder's writer takes it: what the row was
// typed in seconds (or minutes) is that long, whatever unit shows it.
TEST(Param2DurationTest, ATypedLengthIsThatLongInTheRecordSettings)
{
    struct Case {
        uint32_t unit; // the unit the row is typed in
        const wchar_t* typed;
        int64_t ticks;
    };
    // The expected ticks are exact although the field is a float in minutes. 10 s is stored as 10
    // / 60, which a float cannot hold; multiplied straight by 600000000 it would come out about 3
    // ticks too long. The conversion to ticks has to absorb that rounding.
    const Case cases[] = {
        {1, L"10", 100000000}, // 10 s
        {0, L"2", 1200000000}, // 2 min
        {1, L"90", 900000000}, // 90 s
        {1, L"0", 0},          // until stopped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(sys::wide_to_utf8(c.typed));
        RecordSettings settings;
        int32_t unit = static_cast<int32_t>(c.unit);
        ParamDstRecordLength row(&settings.length, &unit, kPrecision, RecordLengthOptions{});
        row.SetText(CString(c.typed));
        // The unit is copied over before the ticks are asked for, so that the settings describe
        // the length in the unit it was typed in.
        settings.lengthTimeUnit = static_cast<uint32_t>(unit);
        EXPECT_EQ(settings.GetDurationTicks(), c.ticks);
        // The pretrigger the same way.
        ParamDstRecordLength pre(&settings.pretrigger, &unit, kPrecision, RecordLengthOptions{});
        pre.SetText(CString(c.typed));
        EXPECT_EQ(settings.GetPretriggerTicks(), c.ticks);
    }
}

TEST(Param2DurationTest, PretriggerLimitsAndVisibility)
{
    KR7_RecorderTrigger start = KR7_REC_TRIGGER_FREERUN;
    float minutes = 0.0f;
    int32_t unit = 0;
    // The pretrigger shares this parameter, and the test keeps its own pointer to it: changing the
    // trigger here changes the pretrigger's visibility with no further call.
    auto trigger = std::make_shared<ParamDstStartOfRec>(&start);
    ParamDstPretrig p(&minutes, kPrecision, &unit, trigger);

    EXPECT_FALSE(p.IsVisible());
    trigger->SetTyped(KR7_REC_TRIGGER_AMPLITUDE);
    EXPECT_TRUE(p.IsVisible());
    EXPECT_EQ(name_of(p), L"Pretrig[minutes] [minutes]");

    struct Case {
        float value;
        Refusal refusal;
    };
    // Both ends are inclusive or tested just outside: 10 passes, 10.5 is above the upper limit,
    // and -1 is below the lower one.
    const Case cases[] = {
        {10.0f, Refusal::None}, {10.5f, Refusal::MustBeLessOrEq}, {-1.0f, Refusal::MustBeGreaterOrEq}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(refusal_of([&] { p.CheckTyped(c.value); }), c.refusal);
    }
}

// The trigger level, the durations in minutes and the window times refuse
// NaN: a level or a time that compares with nothing can never be reached.
TEST(Param2DurationTest, TriggerLevelDurationsAndWindowTimesRefuseNaN)
{
    float level = 1.0f, length = 2.0f, pretrig = 1.0f, shift = 0.0f, window = 5.0f;
    int32_t unit = 0;
    KR7_RecorderTrigger start = KR7_REC_TRIGGER_AMPLITUDE;
    ParamDstTrigLevel trigLevel(&level, kPrecision, Unit(UNIT_VOLT, kNoPrefix));
    ParamDstRecordLength recordLength(&length, &unit, kPrecision, RecordLengthOptions{});
    ParamDstPretrig pretrigger(&pretrig, kPrecision, &unit, std::make_shared<ParamDstStartOfRec>(&start));
    ParamDstShift windowShift(&shift, kPrecision, [] { return 2.0; });
    ParamDstLength windowLength(&window, kPrecision, [] { return 2.0; });
    // Every ordered comparison with NaN is false, so a check of the form "refuse if below the
    // limit" would let it through. The checks must refuse unless the value is proven in range; the
    // expected reason is therefore mostly the one for a missed lower limit.
    expect_nan_refused({
        {"trigger level", [&] { return set_nan(trigLevel); }, Refusal::InvalidValue},
        {"record length", [&] { return set_nan(recordLength); }, Refusal::MustBeGreaterOrEq},
        {"pretrigger", [&] { return set_nan(pretrigger); }, Refusal::MustBeGreaterOrEq},
        {"window shift", [&] { return set_nan(windowShift); }, Refusal::MustBeGreater},
        {"window length", [&] { return set_nan(windowLength); }, Refusal::MustBeGreater},
    });
}

// ---------------------------------------------------------------- durations in seconds

TEST(Param2DurationTest, DurationInSecondsReadsHoursMinutesAndSeconds)
{
    uint32_t seconds = 3600;
    ParamDstDurationSeconds p(&seconds);
    // Seconds are left out of both text and title while they are zero; 3725 below brings them in.
    EXPECT_EQ(value_text(p), L"01:00");
    EXPECT_EQ(name_of(p), L"Duration [hh:mm]");
    EXPECT_EQ(p.GetInputType(), PARAM_INPUT_DURATION);

    struct Case {
        const wchar_t* text;
        Refusal refusal;
        uint32_t value; // stored afterwards
    };
    // The cases share one field and run in order, so each refused row expects the 3725 left by the
    // last accepted one. A lone number means hours: "2" gives 7200. "2000000" would be 7200000000
    // s, above the 32-bit maximum of 4294967295, and must be refused rather than wrapped into a
    // valid duration.
    const Case cases[] = {
        {L"1:30", Refusal::None, 5400},           {L"2", Refusal::None, 7200},
        {L"1:02:05", Refusal::None, 3725},        {L"0:0:5", Refusal::MustBeGreaterOrEq, 3725},
        {L"1001", Refusal::MustBeLessOrEq, 3725}, // 3603600 s
        {L"x:10", Refusal::InvalidText, 3725},    {L"-2", Refusal::InvalidText, 3725},
        {L"2000000", Refusal::InvalidText, 3725}, // beyond 32 bits of seconds
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text);
        EXPECT_EQ(refusal_of([&] { p.SetText(CString(c.text)); }), c.refusal);
        EXPECT_EQ(seconds, c.value);
    }
    EXPECT_EQ(value_text(p), L"01:02:05");
    EXPECT_EQ(name_of(p), L"Duration [hh:mm:ss]");
    const Outcome low = outcome_of([&] { p.CheckTyped(9); });
    // The limit is given in the same hours, minutes and seconds form as the value, not as a bare
    // 10.
    EXPECT_EQ(low.limit, L"00:00:10");
}

TEST(Param2DurationTest, TimeInWholeSeconds)
{
    int32_t seconds = 1;
    ParamDstTime p(&seconds);
    EXPECT_EQ(name_of(p), L"Time [seconds]");
    EXPECT_EQ(refusal_of([&] { p.CheckTyped(100000); }), Refusal::None);
    EXPECT_EQ(refusal_of([&] { p.CheckTyped(100001); }), Refusal::MustBeLessOrEq);
    EXPECT_EQ(refusal_of([&] { p.CheckTyped(0); }), Refusal::MustBeGreaterOrEq);
}

// ---------------------------------------------------------------- averaging

TEST(Param2AveragingTest, NumberOfAveragesTexts)
{
    struct Case {
        bool alwaysNumeric;
        uint32_t value;
        const wchar_t* text;
    };
    // Counts of 0 and 1 both mean that nothing is averaged, so they share one text: "off", or "1"
    // where a number is always wanted.
    const Case cases[] = {
        {false, 0, L"off"}, {false, 1, L"off"}, {false, 2, L"2"},
        {true, 0, L"1"},    {true, 1, L"1"},    {true, 32, L"32"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.alwaysNumeric << " " << c.value);
        uint32_t count = c.value;
        ParamDstNumAvg p(&count, NumAvgOptions{{}, c.alwaysNumeric}, nullptr);
        EXPECT_EQ(value_text(p), c.text);
    }

    uint32_t count = 1;
    double total = 0.0;
    // The callback captures total by reference and is asked again for each info text: 0 gives an
    // empty text, and 0.5 s gives 500 ms without rebuilding the parameter.
    ParamDstNumAvg p(&count, NumAvgOptions{[&] { return total; }, false}, nullptr);
    EXPECT_EQ(settings_text(p), L"1") << "the number, not \"off\"";
    EXPECT_EQ(refusal_of([&] { p.CheckTyped(9999999); }), Refusal::None);
    // The upper bound is exclusive, so 9999999 is the largest count accepted.
    EXPECT_EQ(refusal_of([&] { p.CheckTyped(10000000); }), Refusal::MustBeLess);
    EXPECT_EQ(info_text(p), L"");
    total = 0.5;
    EXPECT_EQ(info_text(p), L"total t = 500\t ms");
}

TEST(Param2AveragingTest, AveragesAreHiddenWhileTheTriggerControlsTheMeasurement)
{
    bool on = false;
    uint32_t count = 4;
    auto trigger = std::make_shared<ParamDstTrigControl>(&on, true);
    ParamDstNumAvg p(&count, NumAvgOptions{}, trigger);
    EXPECT_TRUE(p.IsVisible());
    // The averages row asks the shared trigger each time, so it hides and returns as the trigger
    // is switched.
    trigger->SetTyped(true);
    EXPECT_FALSE(p.IsVisible());
    trigger->SetTyped(false);
    EXPECT_TRUE(p.IsVisible());
}

TEST(Param2AveragingTest, OverlapAndNegativeAveraging)
{
    uint8_t percent = 50;
    // Both parameters point at the same byte, so any difference in their texts comes from the
    // editable flag alone.
    ParamDstOverlap editable(&percent, true);
    ParamDstOverlap fixed(&percent, false);

    EXPECT_EQ(value_text(editable), L"50%");
    EXPECT_EQ(value_text(fixed), L"0%");
    EXPECT_EQ(settings_text(fixed), L"50") << "what is stored, not what is shown";
    EXPECT_FALSE(fixed.IsEditable());
    const Outcome out = outcome_of([&] { editable.SetText(CString(L"80")); });
    EXPECT_EQ(out.refusal, Refusal::MustBeLessOrEq);
    // The limit is worded like the value, with its percent sign, while typed text may leave the
    // sign out.
    EXPECT_EQ(out.limit, L"75%");
    EXPECT_EQ(refusal_of([&] { editable.SetText(CString(L"half")); }), Refusal::InvalidText);
    editable.SetText(CString(L"25"));
    EXPECT_EQ(percent, 25);

    bool negative = false;
    ParamDstNegAveraging n(&negative);
    EXPECT_EQ(name_of(n), L"Negative Averaging");
    // The key under which the setting is stored is worded apart from the title; changing it would
    // orphan settings already saved.
    EXPECT_EQ(settings_key(n), L"neg averaging");
}

} // namespace
