// The recorder settings list: its rows for the channel counts, the group
// and the start of recording, the limits derived from a conditions object,
// the round trip of the settings through the rows, and the check.

#include <gtest/gtest.h>

#include "core/io/stream.h"
#include "model/celltype/paramlist.h"
#include "model/celltype/recorderlist.h"
#include "model/param/paramtrigger.h"
#include "platform/sys/codepage.h"

using namespace k7700;

namespace
{

// Joins the row names with bars in list order, so a test compares the whole list with one string,
// and a missing, extra or moved row shows as a difference. An empty list gives an empty string.
std::string names(const ParamList& list)
{
    std::string out;
    for (const auto& param : list) {
        CString name;
        param->GetName(name);
        // The bar goes before a name, and only once something has been collected, so the text
        // neither starts nor ends with one.
        out += (out.empty() ? "" : "|") + sys::wide_to_utf8(name.GetString());
    }
    return out;
}

// Limits with the given channel counts and groups 0 to 2. The sensor list and the length check are
// not set here; a test that needs sensors adds them itself.
RecorderLimits limits(uint8_t ac, uint8_t dc, uint8_t tacho)
{
    RecorderLimits l;
    // This is the highest group index, not the number of groups.
    l.maxGroup = 2;
    l.acCount = ac;
    l.dcCount = dc;
    l.tachoCount = tacho;
    return l;
}

} // namespace

// Compares the complete row order for each case. The channel counts decide which switch rows
// exist, and the kind of start decides whether the two trigger rows stand between the start and
// the pretrigger.
TEST(RecorderList, RowsFollowTheCountsTheGroupAndTheStart)
{
    struct Case {
        const char* what;
        RecorderLimits limits;
        // Counted from zero and shown as a letter: 0 gives "AC A", 2 gives "AC C".
        uint32_t group;
        KR7_RecorderTrigger start;
        const char* rows;
    };
    // A channel number appears only when a kind has more than one channel: two AC give "AC A1" and
    // "AC A2", a single one gives "AC A". A count of zero gives no row, and counts above four stop
    // at four rows.
    const Case cases[] = {
        {"two AC, no DC, one tacho", limits(2, 0, 1), 0, KR7_REC_TRIGGER_FREERUN,
         "Sampling Freq|Group|AC A1|AC A2|Speed A|Length|Start of Rec|Pretrig[minutes] [minutes]"},
        {"six AC give four rows", limits(6, 1, 0), 0, KR7_REC_TRIGGER_EXTERNAL,
         "Sampling Freq|Group|AC A1|AC A2|AC A3|AC A4|DC A|Length|Start of Rec|Pretrig[minutes] [minutes]"},
        {"group C", limits(1, 1, 1), 2, KR7_REC_TRIGGER_FREERUN,
         "Sampling Freq|Group|AC C|DC C|Speed C|Length|Start of Rec|Pretrig[minutes] [minutes]"},
        {"amplitude start", limits(1, 0, 0), 0, KR7_REC_TRIGGER_AMPLITUDE,
         "Sampling Freq|Group|AC A|Length|Start of Rec|Ampl Trig Channel|Ampl Trig Level []|Pretrig[minutes] "
         "[minutes]"},
    };
    for (const Case& c : cases) {
        // Fresh settings for each case, so that no group or start carries over from the case
        // before.
        RecorderParams params;
        params.signalSource.group = c.group;
        params.recordSettings.startOfRecording = c.start;
        EXPECT_EQ(names(params.ToParamList(c.limits)), c.rows) << c.what;
    }
}

// The trigger level is in the unit of the trigger channel's sensor: entry
// group x 4 + channel of the sensor list, or no unit beyond it.
TEST(RecorderList, TriggerLevelTakesTheUnitOfTheTriggerSensor)
{
    // Only entry 5 gets mm/s, which is group 1 x 4 + channel 1, so a wrong index would not find
    // that unit.
    std::vector<Sensor> sensors(6, Sensor::Default());
    sensors[5].unit = units::mm_s;
    RecorderLimits l = limits(4, 0, 0);
    // The limits keep pointers into the vector, so it must not grow or go away while they are in
    // use.
    for (const Sensor& s : sensors)
        l.sensors.push_back(&s);
    RecorderParams params;
    params.recordSettings.startOfRecording = KR7_REC_TRIGGER_AMPLITUDE;
    params.signalSource.group = 1;
    params.recordSettings.triggerChannel = 1;
    CString name;
    // Row 9 is the level: frequency and group are 0 and 1, the four AC switches 2 to 5, length 6,
    // start 7 and trigger channel 8. Without the amplitude start the list would end before it.
    EXPECT_EQ(sys::wide_to_utf8(params.ToParamList(l)[9]->GetName(name).GetString()),
              "Ampl Trig Level [mm/s]");
    params.recordSettings.triggerChannel = 3; // entry 7 of six
    EXPECT_EQ(sys::wide_to_utf8(params.ToParamList(l)[9]->GetName(name).GetString()), "Ampl Trig Level []");
}

// The channel counts come from the per-board numbers and not from the length of the channel list:
// three sensors with two AC per board still give an AC count of 2.
TEST(RecorderList, LimitsComeFromTheConditions)
{
    DataCellTypeParam::ParamsConditions conditions;
    conditions.acChannels.assign(3, Sensor::Default());
    conditions.acPerBoard = 2;
    conditions.dcPerBoard = 3;
    conditions.speedPerBoard = 0;
    conditions.groupCount = 0;
    conditions.numberFormat.digits = 5;
    bool called = false;
    // Sets the flag and returns true in one expression. The capture is by reference, so the call
    // made through the limits is seen here.
    conditions.recordLengthCheck = [&called](const SignalSourceSettings&, const RecordSettings&, int64_t&,
                                             int64_t&) { return called = true; };
    RecorderLimits l;
    conditions.GetRecorderLimits(l);
    // No groups still gives 0, not a value wrapped below zero.
    EXPECT_EQ(l.maxGroup, 0);
    conditions.groupCount = 3;
    conditions.GetRecorderLimits(l);
    EXPECT_EQ(l.maxGroup, 2);
    // The same limits have now been filled twice. Three entries, not six, show that the second
    // call replaces the list instead of adding to it.
    ASSERT_EQ(l.sensors.size(), 3u);
    // The entries point at the sensors of the conditions, so the conditions must outlive the
    // limits.
    EXPECT_EQ(l.sensors[2], &conditions.acChannels[2]);
    EXPECT_EQ(l.acCount, 2);
    EXPECT_EQ(l.dcCount, 3);
    EXPECT_EQ(l.tachoCount, 0);
    EXPECT_EQ(l.numberFormat.digits, 5);
    ASSERT_TRUE(l.lengthCheck);
    int64_t bytes = 0;
    int64_t time = 0;
    l.lengthCheck(SignalSourceSettings(), RecordSettings(), bytes, time);
    EXPECT_TRUE(called);
}

// Settings changed through the rows, saved and loaded into the rows of
// fresh settings, come back whole.
TEST(RecorderList, SettingsRoundTripThroughTheRows)
{
    const RecorderLimits l = limits(4, 4, 1);
    RecorderParams changed;
    // Set before the rows are built, because it decides whether the two trigger rows exist and so
    // shifts the indices used below.
    changed.recordSettings.startOfRecording = KR7_REC_TRIGGER_AMPLITUDE;
    ParamList rows = changed.ToParamList(l);
    // With 4 AC, 4 DC and one tacho there are 16 rows: 2 to 5 are AC, 6 to 9 DC, 10 speed, 11
    // length, 12 start, 13 trigger channel, 14 trigger level and 15 pretrigger. Row 3 is therefore
    // acOn[1] and row 7 dcOn[1].
    rows[0]->Set(VariableTemplate<int32_t>(32768));
    rows[3]->Set(VariableTemplate<bool>(true));
    rows[7]->Set(VariableTemplate<bool>(true));
    rows[10]->Set(VariableTemplate<bool>(true));
    // The numbers typed here are exact in binary, so the floats can be compared for equality after
    // loading.
    rows[11]->SetText(L"2.5");
    rows[14]->SetText(L"0.25");
    rows[15]->SetText(L"0.5");

    std::vector<uint8_t> bytes;
    bytes.reserve(128);
    StreamMem out;
    out.AttachVector(&bytes);
    for (const auto& row : changed.ToParamList(l))
        ASSERT_TRUE(row->Save(out));

    RecorderParams loaded;
    // The fresh settings need the same start before their rows are built. The stream is read row
    // by row in list order, and a list without the trigger rows would take the wrong bytes.
    loaded.recordSettings.startOfRecording = KR7_REC_TRIGGER_AMPLITUDE;
    StreamMem in;
    in.Attach(bytes.data(), static_cast<uint32_t>(bytes.size()));
    for (const auto& row : loaded.ToParamList(l))
        ASSERT_TRUE(row->Load(in));
    // Every stored byte was used, so both lists had rows of the same widths.
    EXPECT_EQ(in.Tell(), static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(loaded.signalSource.sampleRate, 32768);
    EXPECT_TRUE(loaded.signalSource.acOn[1]);
    EXPECT_TRUE(loaded.signalSource.dcOn[1]);
    EXPECT_TRUE(loaded.signalSource.tachoOn);
    EXPECT_EQ(loaded.recordSettings.length, 2.5f);
    EXPECT_EQ(loaded.recordSettings.triggerLevel, 0.25f);
    EXPECT_EQ(loaded.recordSettings.pretrigger, 0.5f);
    EXPECT_EQ(loaded.recordSettings.startOfRecording, KR7_REC_TRIGGER_AMPLITUDE);
    // The neighbours of the changed switches stay off, which a shifted index would not leave so.
    EXPECT_FALSE(loaded.signalSource.acOn[2] || loaded.signalSource.dcOn[0]);
}

TEST(RecorderList, CheckReportsInvalidRowsAndMissingChannels)
{
    const RecorderLimits l = limits(4, 4, 1);
    RecorderParams params;
    // This is the one channel that is on by default, so switching it off leaves none.
    params.signalSource.acOn[0] = false;
    std::vector<CString> messages;
    // With false as second argument the missing channels are not reported.
    EXPECT_TRUE(params.Check(l, false, &messages));
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(params.Check(l, true, &messages));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(sys::wide_to_utf8(messages[0].GetString()), "All Channels Off");
    // Without a message list the result is the same.
    EXPECT_FALSE(params.Check(l, true, nullptr));

    // An invalid rate and a pretrigger beyond ten minutes come first, in row
    // order; the separate form checks the same.
    params.signalSource.sampleRate = 12345;
    params.recordSettings.startOfRecording = KR7_REC_TRIGGER_EXTERNAL;
    params.recordSettings.pretrigger = 11.0f;
    messages.clear();
    EXPECT_FALSE(RecorderParams::Check(params.signalSource, params.recordSettings, l, true, &messages));
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(sys::wide_to_utf8(messages[2].GetString()), "All Channels Off");
    EXPECT_EQ(params.signalSource.sampleRate, 12345); // untouched
    // One channel of any kind is enough: the channel message goes, and those for the rate and the
    // pretrigger stay.
    params.signalSource.dcOn[3] = true;
    messages.clear();
    EXPECT_FALSE(params.Check(l, true, &messages));
    EXPECT_EQ(messages.size(), 2u);
}
