// The operations of the spectral-window setting and the display units of
// frequency and speed. The window arithmetic itself is tested with dsp
// (tests/dsp/windowmath_test.cpp).

#include <gtest/gtest.h>

#include <cmath>

#include "core/base/json.h"
#include "core/base/specwindowparams.h"
#include "model/celltype/windowops.h"
#include "tests/support/record_bytes.h"
#include "text/formatsettings.h"

using namespace k7700;
using recbytes::Bytes;
using recbytes::read_back;
using recbytes::written;

namespace
{

// Builds a setting in one expression for the comparisons below. The last argument goes into the
// reserved word, which the stored block carries along but equality and JSON leave out.
SpecWindowParams window(SpecWindows type, float shift, float length, uint32_t carried = 0)
{
    SpecWindowParams w;
    w.type = type;
    w.reserved = carried;
    w.shift_ms = shift;
    w.length_ms = length;
    return w;
}

} // namespace

// EqualsForType compares shift and length only for the transient and exponential windows; for the
// others the type decides alone. Equals compares both numbers whatever the type.
TEST(WindowOpsWindow, EqualityForTypeCountsShiftAndLengthOnlyForTimeGates)
{
    EXPECT_TRUE(window(SPEC_WIN_RECTANGULAR, 0, 10).EqualsForType(window(SPEC_WIN_RECTANGULAR, 5, 20)));
    EXPECT_FALSE(window(SPEC_WIN_RECTANGULAR, 0, 10).Equals(window(SPEC_WIN_RECTANGULAR, 0, 20)));
    EXPECT_FALSE(window(SPEC_WIN_TRANSIENT, 0, 10).EqualsForType(window(SPEC_WIN_TRANSIENT, 0, 20)));
    EXPECT_FALSE(window(SPEC_WIN_EXPONENTIAL, 1, 10).EqualsForType(window(SPEC_WIN_EXPONENTIAL, 2, 10)));
    EXPECT_FALSE(window(SPEC_WIN_HANNING, 0, 10).EqualsForType(window(SPEC_WIN_FLAT_TOP, 0, 10)));
    // The carried word never counts.
    EXPECT_TRUE(window(SPEC_WIN_EXPONENTIAL, 1, 10, 5).Equals(window(SPEC_WIN_EXPONENTIAL, 1, 10, 6)));
    // NaN differs from itself, so a setting with a NaN shift is not even equal to one built the
    // same way.
    EXPECT_FALSE(
        window(SPEC_WIN_HANNING, std::nanf(""), 10).Equals(window(SPEC_WIN_HANNING, std::nanf(""), 10)));
}

TEST(WindowOpsWindow, ShiftLengthAndNoiseBandwidthByType)
{
    struct Row {
        // A plain integer, so that the table can also hold 5 and -1, which lie outside the known
        // types. Both count as untimed with a bandwidth of 1.
        int32_t type;
        bool timed;
        double bandwidth;
    };
    const Row rows[] = {
        {0, false, 1.5}, {1, false, 1.0}, {2, true, 1.0}, {3, true, 1.0}, {4, false, 3.7693699432470793},
        {5, false, 1.0}, {-1, false, 1.0}};
    for (const Row& row : rows) {
        SpecWindowParams w = window(static_cast<SpecWindows>(row.type), 1.0f, 2.0f);
        // The pointer is null for a type without a time gate, so a caller has to test it before
        // use. Types 2 and 3, transient and exponential, are the ones that have it.
        EXPECT_EQ(w.GetShift() != nullptr, row.timed) << row.type;
        EXPECT_EQ(w.GetLength() != nullptr, row.timed) << row.type;
        // The method and the free function must agree exactly, so both are compared without a
        // tolerance.
        EXPECT_EQ(w.NoiseBandwidth(), row.bandwidth) << row.type;
        EXPECT_EQ(window_noise_bandwidth(row.type), row.bandwidth) << row.type;
    }
    SpecWindowParams gate = window(SPEC_WIN_TRANSIENT, 1.0f, 2.0f);
    *gate.GetLength() = 9.0f;
    // The pointer leads into the record itself: the 9 written through it arrives in the field.
    EXPECT_EQ(gate.length_ms, 9.0f);
    EXPECT_EQ(gate.GetShift(), &gate.shift_ms);
}

TEST(WindowOpsWindow, StoredBlockAndJson)
{
    const SpecWindowParams w = window(SPEC_WIN_EXPONENTIAL, 1.5f, 30.0f, 0x1234);
    // The block holds a zero word, the type (3 for exponential), the carried word, the shift and
    // the length.
    const std::vector<uint8_t> expected = Bytes().u32(0).u32(3).u32(0x1234).f32(1.5f).f32(30.0f).block();
    EXPECT_EQ(written(w), expected);
    SpecWindowParams back;
    ASSERT_TRUE(read_back(expected, back));
    // Checked on its own because Equals does not look at this word.
    EXPECT_EQ(back.reserved, 0x1234u);
    EXPECT_TRUE(back.Equals(w));

    // An older block with the type only: shift and length keep defaults.
    ASSERT_TRUE(read_back(Bytes().u32(0).u32(2).block(), back));
    EXPECT_EQ(back.type, SPEC_WIN_TRANSIENT);
    // The record still held 1.5 and 30 from the first read, so 0 and 100 show that reading
    // restores the defaults before it takes what the block has.
    EXPECT_EQ(back.shift_ms, 0.0f);
    EXPECT_EQ(back.length_ms, 100.0f);

    Json::Value value(Json::objectValue);
    w.ToJson(value);
    EXPECT_EQ(value["type"].asUInt(), 3u);
    EXPECT_EQ(value["shift_ms"].asDouble(), 1.5);
    EXPECT_EQ(value["length_ms"].asDouble(), 30.0);
    EXPECT_FALSE(value.isMember("reserved"));
    SpecWindowParams fromJson;
    fromJson.FromJson(value);
    // Equal although the carried word did not travel through JSON.
    EXPECT_TRUE(fromJson.Equals(w));
}

TEST(WindowOpsDisplayUnits, FrequencyAndSpeedUnitsFollowTheSettings)
{
    // Starts from a copy of the current settings, so that only the two unit ids differ.
    FormatSettings settings = CurrentFormatSettings();
    settings.frequencyUnitId = UNIT_CPM;
    settings.speedUnitId = UNIT_RPM;
    {
        // This object lives to the end of the block, so it is gone before the cases below set up
        // their own.
        ScopedFormatSettings scope(settings);
        // The factor turns Hz into the display unit: 25 Hz are shown as 25 x 60 = 1500 CPM.
        EXPECT_EQ(frequency_unit_factor(), 60.0);
        EXPECT_EQ(frequency_unit_label(), L"CPM");
        EXPECT_EQ(frequency_unit(), Unit(UNIT_CPM, kNoPrefix));
        EXPECT_EQ(speed_unit_factor(), 60.0);
        EXPECT_EQ(speed_unit_label(), L"RPM");
        EXPECT_EQ(speed_unit(), units::RPM);
    }
    // A velocity unit, or an id outside the table, counts as Hz.
    for (int32_t id : {int32_t(UNIT_M_S), 500, -2}) {
        settings.frequencyUnitId = id;
        settings.speedUnitId = id;
        ScopedFormatSettings scope(settings);
        EXPECT_EQ(frequency_unit_factor(), 1.0) << id;
        EXPECT_EQ(frequency_unit_label(), L"Hz") << id;
        EXPECT_EQ(frequency_unit(), units::Hz) << id;
        EXPECT_EQ(speed_unit(), units::Hz) << id;
    }

    std::wstring label;
    double factor = 0.0;
    EXPECT_TRUE(frequency_unit_of(UNIT_RPS, label, factor));
    // RPS keeps its own label although its factor is 1, the same as for Hz.
    EXPECT_EQ(label, L"RPS");
    EXPECT_EQ(factor, 1.0);
    // The result is true here too, so it does not tell whether the id was a frequency unit. The
    // label still held RPS, so Hz shows that it is written on the fallback as well.
    EXPECT_TRUE(frequency_unit_of(UNIT_G, label, factor));
    EXPECT_EQ(label, L"Hz");
}
